// Asks the probe to replace this page with one of another origin (outside.html).
await window.__shellHost.invoke('go_outside');

const host = window.__shellHost;
await host.invoke('report', { foreign: JSON.parse(decodeURIComponent(location.hash.slice(1))) });
await host.currentWindow().close();

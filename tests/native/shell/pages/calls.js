import { settle } from './settle.js';
import { showWindow } from './shown.js';

const host = window.__shellHost;
const results = { inlineRan: window.inlineRan === true };

results.hidden = await host.invoke('window_state');
results.echo = await settle(host.invoke('echo', { s: 'a"b</script>\u2028\u00e9', n: 1.5, list: [1, null, true] }));
results.noArgs = await settle(host.invoke('echo'));
results.nullArgs = await settle(host.invoke('echo', null));
results.fail = await settle(host.invoke('fail', { message: 'Could not do it.' }));
results.missing = await settle(host.invoke('missing_command'));
results.maximize = await settle(host.invoke('plugin:window|maximize', { label: 'main' }));
results.alert = String(window.alert('hello'));
results.confirm = await settle(window.confirm('sure?'));
results.dialogPart = typeof host.dialog.message;
try {
  window.__shellHost = null;
} catch {
  // Module code is strict: writing the read-only global throws.
}
results.globalKept = window.__shellHost === host;

const ticks = [];
const unlisten = await host.listen('tick', (event) => ticks.push(event));
results.ticksAnswered = await host.invoke('emit_ticks', { count: 30 });
results.ticksBeforeUnlisten = ticks.length;
unlisten();
await host.invoke('emit_ticks', { count: 5 });
results.ticks = ticks.map((event) => ({ event: event.event, id: typeof event.id, n: event.payload.n, f: event.payload.f }));

results.windowLabel = host.currentWindow().label;
results.show = await settle(host.currentWindow().show());
results.shown = await showWindow(host);
await host.invoke('report', results);
await host.currentWindow().close();

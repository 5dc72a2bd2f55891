// Shown, then waits for the test to drag the title bar with the real pointer, and reports where
// the window went.
import { showWindow } from './shown.js';

const host = window.__shellHost;
const before = await showWindow(host);
await host.invoke('mark', { at: 'shown' });
let after = before;
for (let i = 0; i < 100 && after.x === before.x && after.y === before.y; i++) {
  await new Promise((resolve) => setTimeout(resolve, 100));
  after = await host.invoke('window_state');
}
await new Promise((resolve) => setTimeout(resolve, 500));
after = await host.invoke('window_state');
await host.invoke('report', { before, after });
await host.currentWindow().close();

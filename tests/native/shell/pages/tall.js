// Holds content far larger than the window when it asks to be shown, then lets the test look.
import { showWindow } from './shown.js';

const host = window.__shellHost;
const shown = await showWindow(host);
await host.invoke('mark', { at: 'shown' });
await new Promise((resolve) => setTimeout(resolve, 1000));
await host.invoke('report', { shown, view: { width: innerWidth, height: innerHeight } });
await host.currentWindow().close();

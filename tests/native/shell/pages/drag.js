// Presses on each element; after each one a mark, so the test sees which window command, if any,
// the press sent before it.
const host = window.__shellHost;
const presses = [
  ['titlebar', 0, 1], ['brand', 0, 1], ['brand-text', 0, 1], ['side', 0, 1], ['marked-button', 0, 1],
  ['mark', 0, 1], ['mark-path', 0, 1], ['min', 0, 1], ['min-glyph', 0, 1], ['word', 0, 1],
  ['step-n', 0, 1], ['other-value', 0, 1], ['main', 0, 1], ['text', 0, 1], ['field', 0, 1],
  ['titlebar', 0, 2], ['side', 0, 2], ['titlebar', 2, 1], ['titlebar', 1, 1], ['min', 0, 2],
];
for (const [id, button, detail] of presses) {
  const target = document.getElementById(id);
  target.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, button, detail }));
  await host.invoke('mark', { id, button, detail });
}
await host.invoke('report', { presses: presses.length });
await host.currentWindow().close();

// Tries every way a page leaves itself or opens another window; the shell must refuse each, so
// this page is still here to report afterwards.
const host = window.__shellHost;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const opened = [];
host.invoke('mark', { at: 'start' });

for (const id of ['away', 'file', 'blank', 'same']) {
  document.getElementById(id).click();
  await pause(300);
}
document.getElementById('post').submit();
await pause(300);
opened.push(window.open('https://elsewhere.example/') !== null);
opened.push(window.open('back.html') !== null);
document.getElementById('frame').src = 'https://elsewhere.example/';
await pause(300);
location.href = 'https://elsewhere.example/';
await pause(300);
location.assign('file:///etc/hostname');
await pause(300);
// A move within the page itself stays allowed.
location.hash = '#still-here';
await pause(1500);
await host.invoke('report', { opened, hash: location.hash, href: location.href });
await host.currentWindow().close();

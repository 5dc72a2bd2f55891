// Two folder dialogs: the test accepts the first and cancels the second. While a dialog is open
// the page keeps calling, to show that the window stays usable.
const host = window.__shellHost;
await host.currentWindow().show();
const results = {};
for (const name of ['accepted', 'cancelled']) {
  let open = true;
  let answered = 0;
  const picked = host.invoke('pick_folder', { title: 'Choose a test folder' }).finally(() => { open = false; });
  while (open) {
    await host.invoke('echo', {});
    answered += 1;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  results[name] = { folder: await picked, answeredWhileOpen: answered };
}
await host.invoke('report', results);
await host.currentWindow().close();

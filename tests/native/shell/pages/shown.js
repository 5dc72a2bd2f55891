// Asks for the window and waits until it is on the screen: the shell brings it in only once the
// page is drawn, after the call has been answered. Gives the window's state then.
export async function showWindow(host) {
  await host.currentWindow().show();
  for (let i = 0; i < 200; i++) {
    const state = await host.invoke('window_state');
    if (state.on_screen) return state;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return host.invoke('window_state');
}

// The folder-dialog plugin's page part. window.alert and window.confirm go to the plugin's
// message command, so the permission list decides whether a page may show a message box.
(() => {
  const host = window.__shellHost;
  if (!host || host.dialog) return;

  const message = (text, options) =>
    host.invoke('plugin:dialog|message', { message: String(text), ...options });

  Object.defineProperty(host, 'dialog', { value: Object.freeze({ message }), enumerable: true });

  window.alert = (text) => {
    message(text, { kind: 'info' }).catch(() => {});
  };
  window.confirm = (text) => message(text, { kind: 'confirm' });
})();

// The shell bridge: the page's only way to reach native code. It runs before any page script.
// Native answers arrive through __receive as JSON text, so nothing native ever runs as script.
(() => {
  if (window.__shellHost) return;

  const channel = window.webkit.messageHandlers.shellHostCall;
  const windowLabel = window.__shellHostWindow;
  delete window.__shellHostWindow;
  const pending = new Map(); // call id -> { resolve, reject }
  const listeners = new Map(); // listener id -> handler
  let nextId = 1;

  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      try {
        channel.postMessage(JSON.stringify({ id, cmd, args: args ?? {} }));
      } catch (error) {
        pending.delete(id);
        reject(error);
      }
    });
  }

  async function listen(event, handler) {
    const id = nextId++;
    listeners.set(id, handler);
    try {
      await invoke('plugin:event|listen', { event, handler: id });
    } catch (error) {
      listeners.delete(id);
      throw error;
    }
    return () => {
      if (!listeners.delete(id)) return;
      invoke('plugin:event|unlisten', { event, handler: id }).catch(() => {});
    };
  }

  function windowCommand(command) {
    return () => invoke('plugin:window|' + command, { label: windowLabel });
  }

  const appWindow = Object.freeze({
    label: windowLabel,
    minimize: windowCommand('minimize'),
    close: windowCommand('close'),
    show: windowCommand('show'),
  });

  function answer(message) {
    const call = pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    let value;
    try {
      value = JSON.parse(message.json);
    } catch (error) {
      call.reject(error);
      return;
    }
    (message.ok ? call.resolve : call.reject)(value);
  }

  function deliver(message) {
    for (const id of message.listeners) {
      const handler = listeners.get(id);
      if (handler) handler({ event: message.event, id, payload: JSON.parse(message.json) });
    }
  }

  // Called by native code with one JSON text: an answer { id, ok, json } or an event
  // { event, listeners, json }, where json is the value's own JSON text.
  function receive(text) {
    const message = JSON.parse(text);
    if ('event' in message) deliver(message);
    else answer(message);
  }

  // Press handling for frameless windows. Walking out from the pressed element past SVG
  // elements, a clickable element ends the walk and the first marked element counts only if it was
  // pressed itself; so a press moves the window exactly when it lands on a marked, non-SVG element
  // (data-drag-region with an empty value), never on anything inside one.
  function startsDrag(target) {
    return target instanceof Element && !(target instanceof SVGElement) &&
      target.getAttribute('data-drag-region') === '';
  }

  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
    if (!startsDrag(event.target)) return;
    event.preventDefault();
    const command = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
    invoke('plugin:window|' + command, { label: windowLabel }).catch(() => {});
  });

  const host = Object.create(null);
  Object.defineProperties(host, {
    invoke: { value: invoke, enumerable: true },
    listen: { value: listen, enumerable: true },
    currentWindow: { value: () => appWindow, enumerable: true },
    __receive: { value: receive },
  });
  Object.defineProperty(window, '__shellHost', { value: host, enumerable: true });
})();

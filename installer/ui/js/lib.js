// Shared page helpers. The only module that touches the shell bridge: it takes the
// bridge and the window handle once, while it runs, and fails here when the shell
// has not put the bridge in the page.
import { svgFromMarkup, svgIcon } from './icons.js';

const bridge = window.__shellHost;
export const appWindow = bridge.currentWindow();

const FALLBACK_ERROR = 'Something went wrong.';

// The product mark with its path length declared, so a 100-unit dash draws it on.
const MARK =
  '<svg class="mark" viewBox="0 0 64 64" aria-hidden="true" fill="none" stroke="currentColor"' +
  ' stroke-width="6" stroke-linecap="square" stroke-linejoin="miter">' +
  '<path pathLength="100" d="M19.5 44.5V19.5L32 33l12.5-13.5v25"/></svg>';

/** Calls a native command; the bridge's own promise of its answer. */
export function invoke(cmd, args) {
  return bridge.invoke(cmd, args);
}

/** Subscribes to a native event; the bridge's own promise of the unsubscribe function. */
export function listen(event, cb) {
  return bridge.listen(event, cb);
}

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(() => resolve(), ms));
}

function isProps(value) {
  return value !== null && typeof value === 'object' && !(value instanceof Node) && !Array.isArray(value);
}

function appendChildren(el, children) {
  for (const child of children) {
    if (child === null || child === undefined || child === false) continue;
    if (Array.isArray(child)) appendChildren(el, child);
    else if (child instanceof Node) el.appendChild(child);
    else el.appendChild(document.createTextNode(String(child)));
  }
}

/**
 * Builds an element from "tag.class.class", a properties record (optional) and
 * children (nested lists allowed). Text always becomes text nodes, never markup.
 */
export function h(spec, props, ...children) {
  if (!isProps(props)) {
    if (props !== null && props !== undefined) children.unshift(props);
    props = {};
  }
  const [tag, ...classes] = String(spec).split('.');
  const el = document.createElement(tag || 'div');
  if (classes.length) el.className = classes.join(' ');

  for (const [key, value] of Object.entries(props)) {
    if (value === null || value === undefined || value === false) continue;
    if (key.startsWith('on') && typeof value === 'function') {
      el.addEventListener(key.slice(2), value);
    } else if (key === 'class') {
      el.className = el.className ? `${el.className} ${value}` : String(value);
    } else if (key === 'style' && typeof value === 'object') {
      Object.assign(el.style, value);
    } else if (key === 'ref') {
      value(el);
    } else if (key in el && typeof value !== 'string') {
      el[key] = value;
    } else {
      el.setAttribute(key, value === true ? '' : String(value));
    }
  }

  appendChildren(el, children);
  return el;
}

/** An icon by name; "mark" is the product mark (and takes no extra class). */
export function icon(name, cls) {
  if (name === 'mark') return svgFromMarkup(MARK);
  return svgIcon(name, cls);
}

/** Replaces the children of el and restarts the entrance animation of each new element. */
export function swap(el, ...children) {
  el.replaceChildren(...children.flat(1));
  for (const child of el.children) {
    child.classList.remove('modal-step');
    void child.getBoundingClientRect().width;
    child.classList.add('modal-step');
  }
}

/** The sentence to show for a rejection value. */
export function errorText(err) {
  if (!err) return FALLBACK_ERROR;
  if (typeof err === 'string') return err;
  try {
    const message = err.message;
    return message ? String(message) : FALLBACK_ERROR;
  } catch {
    return FALLBACK_ERROR;
  }
}

document.addEventListener(
  'pointermove',
  (e) => {
    const target = e.target;
    if (!target || typeof target.closest !== 'function') return;
    const card = target.closest('.card');
    if (!card) return;
    const box = card.getBoundingClientRect();
    card.style.setProperty('--mx', `${e.clientX - box.left}px`);
    card.style.setProperty('--my', `${e.clientY - box.top}px`);
  },
  { passive: true },
);

// ---- Helpers that only the Molvex application's page calls ----

/** Fulfils after two animation frames. */
export function nextFrame() {
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));
}

function optionPair(option) {
  return Array.isArray(option) ? option : [option.value, option.label];
}

/**
 * A segmented control: one tab per (value, label) and a thumb that slides under the
 * active one. Returns { el, select(value, silent) }.
 */
export function segmented(options, active, onChange, { block = false } = {}) {
  const thumb = h('span.thumb');
  const buttons = options.map((option) => {
    const [value, label] = optionPair(option);
    return h('button', { type: 'button', role: 'tab', 'data-value': value, onclick: () => select(value) }, label);
  });
  const el = h('div.segmented', { role: 'tablist', class: block ? 'block' : null }, thumb, buttons);
  let current = active;

  function place() {
    const btn = buttons.find((b) => b.dataset.value === String(current));
    if (!btn) return;
    thumb.style.width = `${btn.offsetWidth}px`;
    thumb.style.transform = `translateX(${btn.offsetLeft}px)`;
  }

  function mark(value) {
    for (const btn of buttons) {
      const on = btn.dataset.value === String(value);
      btn.classList.toggle('active', on);
      btn.setAttribute('aria-selected', String(on));
    }
  }

  function select(value, silent) {
    current = value;
    mark(value);
    place();
    if (!silent && onChange) onChange(value);
  }

  mark(active);
  requestAnimationFrame(() => {
    thumb.style.transition = 'none';
    place();
    void thumb.offsetWidth;
    thumb.style.transition = '';
  });
  window.addEventListener('resize', place);
  return { el, select };
}

/** Numbers the children with --i for a staggered entrance. */
export function stagger(container) {
  Array.from(container.children).forEach((child, i) => child.style.setProperty('--i', String(i)));
  container.classList.add('stagger');
  return container;
}

export function fmtBytes(n) {
  if (!n) return '0 MB';
  const mb = n / 1048576;
  if (mb >= 1024) return `${(mb / 1024).toFixed(1)} GB`;
  if (mb < 10) return `${mb.toFixed(1)} MB`;
  return `${Math.round(mb)} MB`;
}

const two = (n) => String(n).padStart(2, '0');
const clock = (d) => `${two(d.getHours())}:${two(d.getMinutes())}`;
const dayKey = (d) => `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;

function toDate(input) {
  if (input === null || input === undefined || input === '') return null;
  const d = typeof input === 'number' ? new Date(input * 1000) : new Date(input);
  return Number.isNaN(d.getTime()) ? null : d;
}

/** Relative time of a moment (a number is Unix seconds). */
export function fmtWhen(input) {
  const d = toDate(input);
  if (!d) return '';
  const now = new Date();
  const ago = now.getTime() - d.getTime();
  if (ago < 60_000) return 'Just now';
  if (ago < 3_600_000) {
    const m = Math.floor(ago / 60_000);
    return `${m} minute${m === 1 ? '' : 's'} ago`;
  }
  if (dayKey(d) === dayKey(now)) return `Today, ${clock(d)}`;
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  if (dayKey(d) === dayKey(yesterday)) return `Yesterday, ${clock(d)}`;
  const opts = { day: 'numeric', month: 'short' };
  if (d.getFullYear() !== now.getFullYear()) opts.year = 'numeric';
  return `${d.toLocaleDateString('en-GB', opts)}, ${clock(d)}`;
}

/** A local date with numeric day, long month and year. */
export function fmtDate(iso) {
  const d = toDate(iso);
  return d ? d.toLocaleDateString('en-GB', { day: 'numeric', month: 'long', year: 'numeric' }) : '';
}

/** A short message in the element `toasts`, removed after its leave animation. */
export function toast(message, kind = 'info', ms = 3800) {
  const host = document.getElementById('toasts');
  if (!host) return null;
  const name = kind === 'error' ? 'alert' : kind === 'ok' ? 'check' : 'info';
  const el = h('div.toast', { class: kind === 'error' ? 'error' : null }, icon(name), h('span', message));
  host.appendChild(el);
  setTimeout(() => {
    el.classList.add('leave');
    if (el.getAnimations().length === 0) el.remove();
    else el.addEventListener('animationend', () => el.remove(), { once: true });
  }, ms);
  return el;
}

/** Counts the element's text up from 0 to `to`, easing out. */
export function countUp(el, to, ms = 900) {
  const start = performance.now();
  const step = (now) => {
    const p = Math.min(1, Math.max(0, (now - start) / ms));
    el.textContent = String(Math.round(to * (1 - (1 - p) ** 3)));
    if (p < 1) requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
}

/** A modal dialog on an overlay. close() returns a promise that fulfils once it is gone. */
export function modal({ className, dismissable = true, onClose } = {}) {
  const body = h('div.modal-body');
  const foot = h('div.modal-foot');
  const box = h('div.modal', { role: 'dialog', 'aria-modal': 'true', class: className || null }, body, foot);
  const el = h('div.overlay', box);
  let locked = false;
  let closing = null;

  const onKey = (e) => {
    if (e.key === 'Escape' && dismissable && !locked) close();
  };
  el.addEventListener('click', (e) => {
    if (e.target === el && dismissable && !locked) close();
  });
  document.addEventListener('keydown', onKey);
  document.body.appendChild(el);

  function close() {
    if (closing) return closing;
    document.removeEventListener('keydown', onKey);
    el.classList.add('leave');
    closing = sleep(210).then(() => {
      el.remove();
      if (onClose) onClose();
    });
    return closing;
  }

  return { el, box, body, foot, close, lock: (v) => { locked = !!v; } };
}

/** Marks a button as loading and disables it, or undoes both. */
export function setLoading(btn, on) {
  if (on) btn.setAttribute('data-loading', '');
  else btn.removeAttribute('data-loading');
  btn.disabled = !!on;
}

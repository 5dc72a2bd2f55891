// Theme preference: resolves "dark", "light" or "system" to a palette on the root
// element, reveals a change as a circle growing from the press point, follows the
// Windows colour scheme under "system", and builds the picker with its previews.
import { h } from './lib.js';

export const THEMES = Object.freeze([
  ['dark', 'Dark'],
  ['light', 'Light'],
  ['system', 'System'],
]);

const VALUES = THEMES.map(([value]) => value);
const REVEAL_MS = 700;
const REVEAL_EASING = 'cubic-bezier(0.16, 1, 0.3, 1)';

const root = document.documentElement;
const prefersLight = window.matchMedia('(prefers-color-scheme: light)');

let preference = 'dark';
// The palette of the latest apply. A reveal's update step writes this rather than
// the value it was started with, so the last pick wins when picks overlap.
let wanted = null;
// The view transition of the reveal under way, and the end of one that a press has cut short.
let reveal = null;
let pressEnded = null;

export function resolve(pref) {
  if (pref === 'system') return prefersLight.matches ? 'light' : 'dark';
  return pref === 'light' ? 'light' : 'dark';
}

export function current() {
  return preference;
}

/** Applies a preference; with an origin {x, y} the new palette grows from that point. */
export function applyTheme(pref, origin) {
  preference = VALUES.includes(pref) ? pref : 'dark';
  const next = resolve(preference);
  wanted = next;
  root.setAttribute('data-pref', preference);
  if (root.getAttribute('data-theme') === next) return;

  const reduced = window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  if (!origin || reduced || typeof document.startViewTransition !== 'function') {
    root.setAttribute('data-theme', next);
    finishColourTransitions();
    return;
  }

  const radius = revealRadius(origin, window.innerWidth, window.innerHeight);
  const transition = document.startViewTransition(() => {
    root.setAttribute('data-theme', wanted);
  });
  reveal = transition;
  transition.finished
    .finally(() => {
      if (reveal === transition) reveal = null;
    })
    .catch(() => {});
  transition.ready
    .then(() => {
      root.animate(
        {
          clipPath: [
            `circle(0px at ${origin.x}px ${origin.y}px)`,
            `circle(${radius}px at ${origin.x}px ${origin.y}px)`,
          ],
        },
        { duration: REVEAL_MS, easing: REVEAL_EASING, pseudoElement: '::view-transition-new(root)' },
      );
    })
    .catch(() => {});
}

// An instant change is instant everywhere: controls whose colours would glide to the new palette
// (a primary button passing through the panel's colour) take it at once.
function finishColourTransitions() {
  void getComputedStyle(root).color; // starts the transitions that the change calls for
  for (const animation of document.getAnimations()) {
    if (animation instanceof CSSTransition) animation.finish();
  }
}

/** Distance from the origin to the viewport's farthest corner. */
export function revealRadius({ x, y }, width, height) {
  return Math.hypot(Math.max(x, width - x), Math.max(y, height - y));
}

// While a view transition runs, the web view hands every pointer press to the root element, so
// the press would reach nothing. A press ends the reveal at once, and its click goes to whatever
// stands under the pointer in the live page.
document.addEventListener(
  'mousedown',
  (e) => {
    if (!reveal || !e.isTrusted) return;
    pressEnded = reveal.finished;
    reveal.skipTransition();
  },
  true,
);

document.addEventListener(
  'click',
  (e) => {
    const ended = reveal ? reveal.finished : pressEnded;
    if (!ended || !e.isTrusted || e.target !== root) return;
    e.stopImmediatePropagation();
    if (reveal) reveal.skipTransition();
    pressEnded = null;
    ended.catch(() => {}).then(() => deliver(e));
  },
  true,
);

function deliver(e) {
  const target = document.elementFromPoint(e.clientX, e.clientY);
  if (!target || target === root) return;
  const field = target.closest('input, textarea');
  if (field) field.focus();
  const { detail, clientX, clientY, screenX, screenY, button, buttons, ctrlKey, shiftKey, altKey, metaKey } = e;
  target.dispatchEvent(
    new MouseEvent('click', {
      bubbles: true,
      cancelable: true,
      composed: true,
      view: window,
      detail,
      clientX,
      clientY,
      screenX,
      screenY,
      button,
      buttons,
      ctrlKey,
      shiftKey,
      altKey,
      metaKey,
    }),
  );
}

prefersLight.addEventListener('change', () => {
  if (preference === 'system') {
    applyTheme('system', { x: window.innerWidth / 2, y: window.innerHeight / 2 });
  }
});

function miniature(kind) {
  return h(
    `div.preview.${kind}`,
    h('div.pv-side', h('i'), h('i'), h('i'), h('i')),
    h('div.pv-main', h('div.pv-card'), h('div.pv-card'), h('div.pv-card.wide')),
  );
}

function preview(kind) {
  if (kind === 'system') return h('div.preview-split', miniature('dark'), miniature('light'));
  return miniature(kind);
}

/** The picker: three radio tiles. Returns { el, select(value) }. */
export function themePicker(selected, onChange) {
  const tiles = THEMES.map(([value, label]) =>
    h(
      'button.theme-tile',
      {
        type: 'button',
        role: 'radio',
        'aria-label': `${label} theme`,
        'data-value': value,
        onclick: (e) => {
          select(value);
          onChange(value, { x: e.clientX, y: e.clientY });
        },
      },
      preview(value),
      h('div.theme-label', h('span.radio'), label, value === 'system' && h('small', 'Follows Windows')),
    ),
  );

  function select(value) {
    for (const tile of tiles) {
      const on = tile.dataset.value === value;
      tile.classList.toggle('active', on);
      tile.setAttribute('aria-checked', String(on));
    }
  }

  select(selected);
  return { el: h('div.themes', { role: 'radiogroup' }, tiles), select };
}

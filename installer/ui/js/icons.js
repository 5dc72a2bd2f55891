// Line icons on a 24-unit grid, drawn in the current text colour.
// Format: path, rect and circle outlines only; stroke 1.6, round caps and joins;
// a dot is a 0.01-unit segment that the round caps turn into a disc.
// `check`, `x` and both paths of `alert` declare a path length of 20 so a 20-unit dash draws them on.

const ICONS = {
  dashboard:
    '<rect x="3" y="3" width="7.5" height="9" rx="2"/><rect x="13.5" y="3" width="7.5" height="5.5" rx="2"/>' +
    '<rect x="13.5" y="11.5" width="7.5" height="9.5" rx="2"/><rect x="3" y="15" width="7.5" height="6" rx="2"/>',
  cpu:
    '<rect x="6" y="6" width="12" height="12" rx="2"/><rect x="9.5" y="9.5" width="5" height="5" rx="1"/>' +
    '<path d="M9.5 2.5V6M14.5 2.5V6M9.5 18v3.5M14.5 18v3.5M2.5 9.5H6M2.5 14.5H6M18 9.5h3.5M18 14.5h3.5"/>',
  gamepad:
    '<path d="M7.5 7h9a4.5 4.5 0 0 1 4.4 3.6l.9 4.6a2.7 2.7 0 0 1-4.6 2.4L15 15.5H9l-2.2 2.1a2.7 2.7 0 0 1-4.6-2.4l.9-4.6A4.5 4.5 0 0 1 7.5 7z"/>' +
    '<path d="M7.5 9.8v3.4M5.8 11.5h3.4M15.5 10.5h.01M17.5 12.5h.01"/>',
  shield: '<path d="M12 3l7.5 3v5.5c0 4.6-3.1 8.2-7.5 9.5-4.4-1.3-7.5-4.9-7.5-9.5V6L12 3z"/>',
  user: '<circle cx="12" cy="8" r="4"/><path d="M4.5 20.5c.9-3.6 3.9-5.5 7.5-5.5s6.6 1.9 7.5 5.5"/>',
  zap: '<path d="M13 2.5L4.5 13.5H12l-1 8 8.5-11H12l1-8z"/>',
  gauge: '<path d="M3.8 18a9 9 0 1 1 16.4 0"/><path d="M12 14l3.5-4.5"/><circle cx="12" cy="14" r="1.5"/>',
  monitor: '<rect x="2.5" y="4" width="19" height="12.5" rx="2"/><path d="M8.5 20.5h7M12 16.5v4"/>',
  layers: '<path d="M12 3.5l9 4.5-9 4.5L3 8l9-4.5z"/><path d="M3 12l9 4.5 9-4.5M3 16l9 4.5 9-4.5"/>',
  mouse: '<rect x="6" y="2.5" width="12" height="19" rx="6"/><path d="M12 6.5V10"/>',
  keyboard:
    '<rect x="2.5" y="5.5" width="19" height="13" rx="2"/>' +
    '<path d="M6.5 9.5h.01M10 9.5h.01M14 9.5h.01M17.5 9.5h.01M6.5 12.5h.01M10 12.5h.01M14 12.5h.01M17.5 12.5h.01M8 15.5h8"/>',
  trash:
    '<path d="M4 6.5h16M9.5 6.5v-2a1 1 0 0 1 1-1h3a1 1 0 0 1 1 1v2"/>' +
    '<path d="M6 6.5l1 13a1.5 1.5 0 0 0 1.5 1.5h7a1.5 1.5 0 0 0 1.5-1.5l1-13M10 10.5v6M14 10.5v6"/>',
  refresh: '<path d="M20 12a8 8 0 1 1-2.3-5.6L20 8.7"/><path d="M20 3.5v5.2h-5.2"/>',
  battery: '<rect x="2.5" y="7" width="17" height="10" rx="2"/><path d="M22 10.5v3M6 10v4M9.5 10v4"/>',
  target: '<circle cx="12" cy="12" r="9"/><circle cx="12" cy="12" r="5"/><path d="M12 12h.01"/>',
  activity: '<path d="M2.5 12h4l3-7.5 5 15 3-7.5h4"/>',
  record: '<circle cx="12" cy="12" r="9"/><circle cx="12" cy="12" r="3.5"/>',
  memory:
    '<rect x="2.5" y="6.5" width="19" height="9" rx="1.5"/>' +
    '<path d="M6.5 9.5v3M10 9.5v3M14 9.5v3M17.5 9.5v3M5 15.5V18M9 15.5V18M15 15.5V18M19 15.5V18"/>',
  maximize:
    '<path d="M8.5 3.5h-3a2 2 0 0 0-2 2v3M15.5 3.5h3a2 2 0 0 1 2 2v3M20.5 15.5v3a2 2 0 0 1-2 2h-3M3.5 15.5v3a2 2 0 0 0 2 2h3"/>',
  blend: '<circle cx="9" cy="12" r="6"/><circle cx="15" cy="12" r="6"/>',
  antenna:
    '<circle cx="12" cy="9" r="2"/><path d="M12 11v10.5"/>' +
    '<path d="M7.8 13.2a6 6 0 0 1 0-8.4M16.2 4.8a6 6 0 0 1 0 8.4M5 16A10 10 0 0 1 5 2M19 2a10 10 0 0 1 0 14"/>',
  wifi: '<path d="M2.5 9a14 14 0 0 1 19 0M5.5 12.5a9.5 9.5 0 0 1 13 0M8.5 16a5 5 0 0 1 7 0M12 19.5h.01"/>',
  sun:
    '<circle cx="12" cy="12" r="4"/>' +
    '<path d="M12 2.5v2M12 19.5v2M4.6 4.6L6 6M18 18l1.4 1.4M2.5 12h2M19.5 12h2M4.6 19.4L6 18M18 6l1.4-1.4"/>',
  flame:
    '<path d="M12 21.5c-3.9 0-6.5-2.6-6.5-6.2 0-3.3 2.3-5.2 3.6-7.6.5 1.6 1.4 2.6 2.6 3.1.7-3.6 1.9-6.3 4.3-8.3.3 3.4 3.5 6 3.5 11 0 4.5-2.7 8-7.5 8z"/>',
  bulb:
    '<path d="M9 17.5h6M10 21h4"/>' +
    '<path d="M12 2.5a6.5 6.5 0 0 0-4 11.6c.6.5 1 1.4 1 2.2v1.2h6v-1.2c0-.8.4-1.7 1-2.2a6.5 6.5 0 0 0-4-11.6z"/>',
  sync: '<path d="M4 11a8 8 0 0 1 14.3-4.3M20 13a8 8 0 0 1-14.3 4.3"/><path d="M18.5 3v4h-4M5.5 21v-4h4"/>',
  chevronsUp: '<path d="M7 11.5l5-5 5 5M7 17.5l5-5 5 5"/>',
  droplet: '<path d="M12 3c3.2 3.8 6.5 7.4 6.5 11a6.5 6.5 0 0 1-13 0c0-3.6 3.3-7.2 6.5-11z"/>',
  film:
    '<rect x="3" y="3" width="18" height="18" rx="2"/>' +
    '<path d="M7.5 3v18M16.5 3v18M3 7.5h4.5M3 12h18M3 16.5h4.5M16.5 7.5H21M16.5 16.5H21"/>',
  grid:
    '<rect x="3.5" y="3.5" width="7" height="7" rx="1.5"/><rect x="13.5" y="3.5" width="7" height="7" rx="1.5"/>' +
    '<rect x="3.5" y="13.5" width="7" height="7" rx="1.5"/><rect x="13.5" y="13.5" width="7" height="7" rx="1.5"/>',
  leaf: '<path d="M20 4C10 4 4.5 8.5 4.5 15.5c0 1.6.4 3 1 4 1 .6 2.4 1 4 1C16.5 20.5 20 14 20 4z"/><path d="M4 20.5l9-9"/>',
  eye: '<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/><circle cx="12" cy="12" r="3"/>',
  cloud: '<path d="M7 19a4.5 4.5 0 0 1-.6-9A6 6 0 0 1 18 8.6a5.2 5.2 0 0 1-.5 10.4H7z"/>',
  dots: '<circle cx="5.5" cy="12" r="1"/><circle cx="12" cy="12" r="1"/><circle cx="18.5" cy="12" r="1"/>',
  disk:
    '<rect x="3" y="13" width="18" height="7" rx="2"/>' +
    '<path d="M3 15l2.6-9.2a2 2 0 0 1 1.9-1.3h9a2 2 0 0 1 1.9 1.3L21 15M7 16.5h.01M10.5 16.5h.01"/>',
  undo: '<path d="M9 14.5l-5-5 5-5"/><path d="M4 9.5h10.5a5.5 5.5 0 0 1 0 11H11"/>',
  clock: '<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3.5 2"/>',
  logout: '<path d="M9.5 20.5h-4a2 2 0 0 1-2-2v-13a2 2 0 0 1 2-2h4M16 16.5l4.5-4.5L16 7.5M20.5 12H9"/>',
  arrowRight: '<path d="M5 12h14M13 6l6 6-6 6"/>',
  chevronRight: '<path d="M9.5 6l6 6-6 6"/>',
  check: '<path pathLength="20" d="M5 12.5l4.5 4.5L19 7"/>',
  x: '<path pathLength="20" d="M6.5 6.5l11 11M17.5 6.5l-11 11"/>',
  alert: '<path pathLength="20" d="M12 3.5l9.5 16.5h-19L12 3.5z"/><path pathLength="20" d="M12 10v4.5M12 17.5h.01"/>',
  info: '<circle cx="12" cy="12" r="9"/><path d="M12 11v5.5M12 7.5h.01"/>',
  power: '<path d="M12 3v8.5"/><path d="M7 6a8 8 0 1 0 10 0"/>',
  external:
    '<path d="M13.5 4.5h6v6M19.5 4.5L11 13"/>' +
    '<path d="M17.5 14v4.5a1.5 1.5 0 0 1-1.5 1.5H6a1.5 1.5 0 0 1-1.5-1.5V8A1.5 1.5 0 0 1 6 6.5h4.5"/>',
  key: '<circle cx="8" cy="15.5" r="4.5"/><path d="M11.3 12.2L20 3.5M16.5 7L19 9.5M14 9.5l2 2"/>',
  mail: '<rect x="2.5" y="5" width="19" height="14" rx="2"/><path d="M3 6.5l9 6.5 9-6.5"/>',
  lock: '<rect x="4.5" y="10.5" width="15" height="10" rx="2"/><path d="M8 10.5v-3a4 4 0 0 1 8 0v3"/>',
  windows: '<path d="M3.5 5.5l7-1v7h-7zM13 4.2L20.5 3v8.5H13zM3.5 12.5h7v7l-7-1zM13 12.5h7.5V21L13 19.8z"/>',
  contrast: '<circle cx="12" cy="12" r="9"/><path d="M12 3a9 9 0 0 1 0 18z" fill="currentColor"/>',
};

/** The names of the table, in its order. */
export const ICON_NAMES = Object.freeze(Object.keys(ICONS));

/** Parses constant SVG markup (never page data) into a new, unplaced element. */
export function svgFromMarkup(markup) {
  const tpl = document.createElement('template');
  tpl.innerHTML = markup;
  return tpl.content.firstChild;
}

/**
 * A new SVG element for the named icon; an unknown name draws `dashboard`.
 * Only the fixed table and class names from the page's own code reach the markup.
 */
export function svgIcon(name, cls = '') {
  const shapes = Object.hasOwn(ICONS, name) ? ICONS[name] : ICONS.dashboard;
  return svgFromMarkup(
    `<svg class="ico ${cls}" viewBox="0 0 24 24" aria-hidden="true" fill="none" stroke="currentColor"` +
      ` stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round">${shapes}</svg>`,
  );
}

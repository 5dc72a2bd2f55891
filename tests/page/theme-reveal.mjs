// What the theme tests read of the page's palette and its reveals, and where they aim.
import assert from 'node:assert/strict';

/** The stored preference and the palette in use, as the document carries them. */
export const root = (page) =>
  page.evaluate(() => ({
    pref: document.documentElement.getAttribute('data-pref'),
    theme: document.documentElement.getAttribute('data-theme'),
  }));

/** The reveals played so far: animations of the new view's picture. */
export const reveals = (page) =>
  page.evaluate(() => window.__test.animations.filter((a) => a.options && a.options.pseudoElement === '::view-transition-new(root)'));

/** How many view transitions the page has started. */
export const transitions = (page) => page.evaluate(() => window.__test.transitions.length);

/** [radius, x, y] of the reveal's first and last circle. */
export function circles(reveal) {
  return reveal.keyframes.clipPath.map((text) => {
    const m = /^circle\(([\d.]+)px at ([\d.]+)px ([\d.]+)px\)$/.exec(text);
    assert.ok(m, text);
    return m.slice(1).map(Number);
  });
}

/** The middle of the element, as a person would aim at it. */
export async function centre(d, locator) {
  const box = await locator.boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2];
}

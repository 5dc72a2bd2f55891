// What the theme tests read of a reveal and aim at on the page.
import assert from 'node:assert/strict';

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

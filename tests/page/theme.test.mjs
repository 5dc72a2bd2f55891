// The theme module: applying a preference, the circular reveal and following Windows.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { INSTALL_INFO, useBrowser } from './harness.mjs';
import { circles, reveals, root, transitions } from './theme-reveal.mjs';

/** Waits until the reveal's view transition has run its update step and ended. */
const transitionsDone = (page) =>
  page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.pseudoElement !== '::view-transition-new(root)'));

const tile = (d, value) => d.page.locator(`.theme-tile[data-value="${value}"]`);
describe('theme', () => {
  const suite = useBrowser(before, after);

  it('boot applies the saved theme without a reveal', async () => {
    for (const theme of ['dark', 'light', 'system']) {
      const d = await suite.open({ info: { ...INSTALL_INFO, theme }, colorScheme: 'light' });
      assert.deepEqual(await root(d.page), { pref: theme, theme: theme === 'dark' ? 'dark' : 'light' });
      assert.equal(await transitions(d.page), 0);
      await d.done();
    }
  });

  it('before the first applyTheme the root has no data-theme and the page is dark', async () => {
    const d = await suite.open({ answers: { setup_info: [{ hold: true }] }, waitForShow: false });
    await d.waitHeld('setup_info');
    const r = await d.page.evaluate(() => ({
      has: document.documentElement.hasAttribute('data-theme'),
      canvas: getComputedStyle(document.documentElement).getPropertyValue('--canvas').trim(),
      bg: getComputedStyle(document.body).backgroundColor,
      scheme: getComputedStyle(document.documentElement).colorScheme,
    }));
    assert.deepEqual(r, { has: false, canvas: '#060607', bg: 'rgb(6, 6, 7)', scheme: 'dark' });
    assert.deepEqual(await d.windowCalls('show'), [], 'the window stays hidden until setup_info answers');
    await d.done();
  });

  it('a value outside the list applies dark and writes dark into data-pref', async () => {
    const d = await suite.open({ info: { ...INSTALL_INFO, theme: 'light' } });
    await d.page.evaluate(async () => (await import('/js/theme.js')).applyTheme('Light'));
    assert.deepEqual(await root(d.page), { pref: 'dark', theme: 'dark' });
    const t = await d.page.evaluate(async () => {
      const m = await import('/js/theme.js');
      return [m.resolve('Light'), m.resolve('light'), m.resolve(undefined), m.current(), m.THEMES];
    });
    assert.deepEqual(t, ['dark', 'light', 'dark', 'dark', [['dark', 'Dark'], ['light', 'Light'], ['system', 'System']]]);
    await d.done();
  });

  it('a preference whose palette is already shown only rewrites data-pref', async () => {
    const d = await suite.open({ colorScheme: 'dark' });
    await d.page.evaluate(async () => (await import('/js/theme.js')).applyTheme('system', { x: 10, y: 10 }));
    assert.deepEqual(await root(d.page), { pref: 'system', theme: 'dark' });
    assert.equal(await transitions(d.page), 0);
    await d.done();
  });

  it('without an origin the change is instant', async () => {
    const d = await suite.open();
    await d.page.evaluate(async () => (await import('/js/theme.js')).applyTheme('light'));
    assert.deepEqual(await root(d.page), { pref: 'light', theme: 'light' });
    assert.equal(await transitions(d.page), 0);
    await d.done();
  });

  it('with reduced motion every change is instant, with or without an origin', async () => {
    const d = await suite.open({ reducedMotion: 'reduce' });
    await d.page.evaluate(async () => (await import('/js/theme.js')).applyTheme('light', { x: 100, y: 100 }));
    assert.deepEqual(await root(d.page), { pref: 'light', theme: 'light' });
    await d.page.evaluate(async () => (await import('/js/theme.js')).applyTheme('dark', { x: 5, y: 5 }));
    assert.deepEqual(await root(d.page), { pref: 'dark', theme: 'dark' });
    assert.equal(await transitions(d.page), 0);
    assert.deepEqual(await reveals(d.page), []);
    await d.done();
  });

  it('a change with an origin reveals the new palette as a circle from the top-left corner', async () => {
    const d = await suite.open();
    await d.page.evaluate(async () => (await import('/js/theme.js')).applyTheme('light', { x: 0, y: 0 }));
    await d.page.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'light');
    await d.page.waitForFunction(() => window.__test.animations.length > 0);
    const [reveal] = await reveals(d.page);
    assert.equal(reveal.options.duration, 700);
    assert.equal(reveal.options.easing, 'cubic-bezier(0.16, 1, 0.3, 1)');
    assert.equal(reveal.options.delay, undefined);
    assert.equal(reveal.options.fill, undefined);
    const [[r0, x0, y0], [r1, x1, y1]] = circles(reveal);
    assert.deepEqual([r0, x0, y0, x1, y1], [0, 0, 0, 0, 0]);
    assert.ok(Math.abs(r1 - 937.4) < 0.05, `radius ${r1}`);
    assert.equal(r1, Math.hypot(780, 520), 'the radius keeps its fraction');
    assert.equal(await transitions(d.page), 1);
    await transitionsDone(d.page);
    assert.deepEqual(await root(d.page), { pref: 'light', theme: 'light' });
    await d.done();
  });

  it('the old and new snapshots have no animation of their own and a normal blend', async () => {
    const d = await suite.open();
    const rule = await d.page.evaluate(() => {
      for (const sheet of document.styleSheets) {
        for (const r of sheet.cssRules) {
          if (r.selectorText && r.selectorText.includes('::view-transition-old(root)') && r.selectorText.includes('::view-transition-new(root)')) {
            return [r.style.animationName || r.style.animation, r.style.mixBlendMode];
          }
        }
      }
      return null;
    });
    assert.deepEqual(rule, ['none', 'normal']);
    await d.done();
  });

  it('the reveal from the centre of 780 x 520 has a radius of about 468.7 px', async () => {
    const d = await suite.open();
    await d.page.evaluate(async () => (await import('/js/theme.js')).applyTheme('light', { x: 390, y: 260 }));
    await d.page.waitForFunction(() => window.__test.animations.length > 0);
    const [reveal] = await reveals(d.page);
    const [, [r1, x1, y1]] = circles(reveal);
    assert.deepEqual([x1, y1], [390, 260]);
    assert.ok(Math.abs(r1 - 468.7) < 0.05, `radius ${r1}`);
    const radii = await d.page.evaluate(async () => {
      const { revealRadius } = await import('/js/theme.js');
      return [revealRadius({ x: 0, y: 0 }, 780, 520), revealRadius({ x: 390, y: 260 }, 780, 520), revealRadius({ x: 700, y: 500 }, 780, 520)];
    });
    assert.deepEqual(radii.map((r) => Math.round(r * 10) / 10), [937.4, 468.7, 860.2]);
    await d.done();
  });

  it('"system" follows Windows with a reveal from the centre; "dark" and "light" ignore it', async () => {
    const d = await suite.open({ info: { ...INSTALL_INFO, theme: 'system' }, colorScheme: 'dark' });
    assert.deepEqual(await root(d.page), { pref: 'system', theme: 'dark' });
    await d.page.emulateMedia({ colorScheme: 'light' });
    await d.page.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'light');
    await d.page.waitForFunction(() => window.__test.animations.length > 0);
    const [reveal] = await reveals(d.page);
    assert.deepEqual(circles(reveal)[1].slice(1), [390, 260]);
    await transitionsDone(d.page);

    for (const fixed of ['dark', 'light']) {
      await d.page.evaluate(async (p) => (await import('/js/theme.js')).applyTheme(p), fixed);
      const before = await transitions(d.page);
      await d.page.emulateMedia({ colorScheme: 'dark' });
      await d.page.emulateMedia({ colorScheme: 'light' });
      await d.page.emulateMedia({ colorScheme: 'dark' });
      assert.deepEqual(await root(d.page), { pref: fixed, theme: fixed });
      assert.equal(await transitions(d.page), before);
    }
    await d.done();
  });

  it('two picks in quick succession end in the theme of the last one', async () => {
    const d = await suite.open();
    await d.page.evaluate(async () => {
      const { applyTheme } = await import('/js/theme.js');
      applyTheme('light', { x: 10, y: 10 });
      applyTheme('dark', { x: 20, y: 20 });
    });
    await d.page.waitForFunction(() => window.__test.transitions.length > 0);
    await transitionsDone(d.page);
    await d.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.deepEqual(await root(d.page), { pref: 'dark', theme: 'dark' });

    await d.page.evaluate(async () => {
      const { applyTheme } = await import('/js/theme.js');
      applyTheme('light', { x: 10, y: 10 });
      applyTheme('system', { x: 20, y: 20 });
      applyTheme('light', { x: 30, y: 30 });
    });
    await d.page.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'light');
    await transitionsDone(d.page);
    assert.deepEqual(await root(d.page), { pref: 'light', theme: 'light' });
    await d.done();
  });

});

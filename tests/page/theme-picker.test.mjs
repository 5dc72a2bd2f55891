// The theme picker: its tiles and previews, picks by pointer and keyboard, presses during a reveal.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.mjs';
import { centre, circles, reveals, root, transitions } from './theme-reveal.mjs';

/** Waits for the reveal's circle to start and holds it `ms` into its 700 ms. */
const holdReveal = (d, ms) =>
  d.page.evaluate(async (at) => {
    const isReveal = (a) => a.effect?.pseudoElement === '::view-transition-new(root)';
    while (!document.getAnimations().some(isReveal)) await new Promise((r) => requestAnimationFrame(r));
    const reveal = document.getAnimations().find(isReveal);
    reveal.currentTime = at;
    reveal.pause();
  }, ms);

const tile = (d, value) => d.page.locator(`.theme-tile[data-value="${value}"]`);
const footButton = (d, label) => d.page.locator('#foot button', { hasText: label });

describe('theme picker', () => {
  const suite = useBrowser(before, after);

  it('the picker: three radio tiles with previews, selection and the origin of each click', async () => {
    const d = await suite.open();
    const r = await d.page.evaluate(async () => {
      const { themePicker } = await import('/js/theme.js');
      const got = [];
      const picker = themePicker('light', (value, origin) => got.push([value, origin]));
      const host = document.createElement('div');
      host.style.cssText = 'position:fixed;left:0;top:0;width:474px';
      host.appendChild(picker.el);
      document.body.appendChild(host);
      const tiles = [...picker.el.children];
      const state = () => tiles.map((t) => [t.classList.contains('active'), t.getAttribute('aria-checked')]);
      const initial = state();
      const box = tiles[2].getBoundingClientRect();
      tiles[2].dispatchEvent(new MouseEvent('click', { bubbles: true, clientX: box.left + 5, clientY: box.top + 7 }));
      const afterClick = state();
      tiles[2].dispatchEvent(new MouseEvent('click', { bubbles: true, clientX: 1, clientY: 2 }));
      picker.select('dark');
      const afterSelect = state();
      picker.select('nothing');
      const afterNothing = state();
      const out = {
        el: [picker.el.tagName, picker.el.className, picker.el.getAttribute('role')],
        tiles: tiles.map((t) => [t.tagName, t.className.split(' ')[0], t.type, t.getAttribute('role'), t.getAttribute('aria-label'), t.dataset.value]),
        labels: tiles.map((t) => t.querySelector('.theme-label').textContent),
        radios: tiles.map((t) => t.querySelector('.theme-label > span.radio').childNodes.length),
        previews: tiles.map((t) => {
          const p = t.firstElementChild;
          return [p.className, ...[...p.querySelectorAll('.preview')].map((m) => m.className)];
        }),
        mini: (() => {
          const p = tiles[0].firstElementChild;
          return [p.querySelectorAll('.pv-side > i').length, [...p.querySelector('.pv-main').children].map((c) => c.className), p.textContent];
        })(),
        initial,
        afterClick,
        afterSelect,
        afterNothing,
        got,
        box: [box.left + 5, box.top + 7],
      };
      host.remove();
      return out;
    });
    assert.deepEqual(r.el, ['DIV', 'themes', 'radiogroup']);
    assert.deepEqual(r.tiles, [
      ['BUTTON', 'theme-tile', 'button', 'radio', 'Dark theme', 'dark'],
      ['BUTTON', 'theme-tile', 'button', 'radio', 'Light theme', 'light'],
      ['BUTTON', 'theme-tile', 'button', 'radio', 'System theme', 'system'],
    ]);
    assert.deepEqual(r.labels, ['Dark', 'Light', 'SystemFollows Windows']);
    assert.deepEqual(r.radios, [0, 0, 0]);
    assert.deepEqual(r.previews, [['preview dark'], ['preview light'], ['preview-split', 'preview dark', 'preview light']]);
    assert.deepEqual(r.mini, [4, ['pv-card', 'pv-card', 'pv-card wide'], '']);
    assert.deepEqual(r.initial, [[false, 'false'], [true, 'true'], [false, 'false']]);
    assert.deepEqual(r.afterClick, [[false, 'false'], [false, 'false'], [true, 'true']]);
    assert.deepEqual(r.afterSelect, [[true, 'true'], [false, 'false'], [false, 'false']]);
    assert.deepEqual(r.afterNothing, [[false, 'false'], [false, 'false'], [false, 'false']]);
    assert.deepEqual(r.got, [['system', { x: r.box[0], y: r.box[1] }], ['system', { x: 1, y: 2 }]], 'select() did not call onChange');
    await d.done();
  });

  it('a pick from the keyboard reveals from the top-left corner', async () => {
    const d = await suite.open();
    await d.press('Next');
    await d.waitTitle('Pick a look');
    await d.page.locator('.theme-tile[data-value="light"]').focus();
    await d.page.keyboard.press('Enter');
    await d.page.waitForFunction(() => window.__test.animations.length > 0);
    const [reveal] = await reveals(d.page);
    const [, [r1, x1, y1]] = circles(reveal);
    assert.deepEqual([x1, y1], [0, 0]);
    assert.ok(Math.abs(r1 - 937.4) < 0.05, `radius ${r1}`);
    await d.done();
  });

  it('clicking the selected tile again rewrites data-pref and reveals nothing', async () => {
    const d = await suite.open();
    await d.press('Next');
    await d.waitTitle('Pick a look');
    await d.page.evaluate(() => document.documentElement.setAttribute('data-pref', 'stale'));
    await d.page.locator('.theme-tile[data-value="dark"]').click();
    assert.deepEqual(await root(d.page), { pref: 'dark', theme: 'dark' });
    assert.equal(await transitions(d.page), 0);
    await d.done();
  });

  it('the installer hides the "Follows Windows" note', async () => {
    const d = await suite.open();
    await d.press('Next');
    await d.waitTitle('Pick a look');
    const r = await d.page.evaluate(() => {
      const small = document.querySelector('.theme-tile[data-value="system"] small');
      return [small.textContent, getComputedStyle(small).display];
    });
    assert.deepEqual(r, ['Follows Windows', 'none']);
    await d.done();
  });

  // A press 0.2 s after a pick, while the new palette is still growing from the first press.
  const PRESSES_DURING_REVEAL = [
    {
      press: 'the System tile',
      target: (d) => tile(d, 'system'),
      shows: async (d) => {
        // The second pick runs a reveal of its own, whose update step sets the palette.
        await d.page
          .waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'dark', null, { timeout: 5000 })
          .catch(() => {});
        assert.deepEqual(await root(d.page), { pref: 'system', theme: 'dark' });
        assert.equal(await d.page.locator('.theme-tile.active').getAttribute('data-value'), 'system');
      },
    },
    {
      press: 'Back',
      target: (d) => footButton(d, 'Back'),
      shows: async (d) => {
        await d.waitTitle('Install Molvex');
        assert.deepEqual(await root(d.page), { pref: 'light', theme: 'light' });
      },
    },
    {
      press: 'Install',
      target: (d) => footButton(d, 'Install'),
      shows: async (d) => {
        await d.waitHeld('run_install');
        assert.equal(await d.text('#body h1'), 'Installing');
        assert.deepEqual((await d.calls('run_install')).map((c) => c.args.theme), ['light']);
      },
    },
  ];

  for (const c of PRESSES_DURING_REVEAL) {
    it(`a press on ${c.press} during the reveal of a pick acts`, async () => {
      const d = await suite.open({ colorScheme: 'dark', answers: { run_install: [{ hold: true }] } });
      await d.press('Next');
      await d.waitTitle('Pick a look');
      const second = await centre(d, c.target(d));
      await d.page.mouse.click(...(await centre(d, tile(d, 'light'))));
      await holdReveal(d, 200);
      await d.page.mouse.click(...second);
      await c.shows(d);
      await d.done();
    });
  }

  it('a pick left alone plays its whole reveal, the pointer moving meanwhile', async () => {
    const d = await suite.open();
    await d.press('Next');
    await d.waitTitle('Pick a look');
    const [x, y] = await centre(d, tile(d, 'light'));
    await d.page.mouse.click(x, y);
    const reveal = await d.page.evaluateHandle(async () => {
      const isReveal = (a) => a.effect?.pseudoElement === '::view-transition-new(root)';
      while (!document.getAnimations().some(isReveal)) await new Promise((r) => requestAnimationFrame(r));
      return document.getAnimations().find(isReveal);
    });
    await d.page.mouse.move(x + 200, y - 100, { steps: 5 });
    const [state, time] = await reveal.evaluate(async (a) => {
      await a.finished;
      return [a.playState, a.currentTime];
    });
    // A late frame holds the finished reveal at the time it was sampled, past its 700 ms.
    assert.equal(state, 'finished');
    assert.ok(time >= 700, `the reveal ended at ${time} ms`);
    assert.deepEqual(await root(d.page), { pref: 'light', theme: 'light' });
    assert.equal(await d.text('#body h1'), 'Pick a look');
    await d.done();
  });
});

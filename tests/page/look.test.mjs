// The look: measures at 780 x 520, the palettes, control states, motion and reduced
// motion.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { INSTALL_INFO, assertNoScrolling, useBrowser } from './harness.mjs';

const PALETTES = {
  dark: {
    '--canvas': '#060607', '--panel': '#0b0b0d', '--edge': 'rgba(255, 255, 255, 0.06)', '--edge-2': 'rgba(255, 255, 255, 0.09)',
    '--edge-3': 'rgba(255, 255, 255, 0.15)', '--edge-focus': 'rgba(255, 255, 255, 0.32)', '--text': '#f4f4f5', '--text-2': '#a1a1aa',
    '--text-3': '#62626a', '--accent': '#fafafa', '--accent-fg': '#09090b', '--fill-1': 'rgba(255, 255, 255, 0.03)',
    '--fill-2': 'rgba(255, 255, 255, 0.055)', '--fill-3': 'rgba(255, 255, 255, 0.08)', '--fill-4': 'rgba(255, 255, 255, 0.13)',
    '--ring': 'rgba(255, 255, 255, 0.05)', '--glow-faint': 'rgba(255, 255, 255, 0.06)', '--accent-glow': 'rgba(255, 255, 255, 0.45)',
    '--pending-ring': 'rgba(255, 255, 255, 0.5)', '--ring-a': '#ffffff', '--ring-b': '#8e8e96', '--wc-hover': 'rgba(255, 255, 255, 0.07)',
    '--nav-active-bg': 'rgba(255, 255, 255, 0.075)', '--tile-bg': 'linear-gradient(160deg, #232328, #16161a)',
    '--primary-bg': 'linear-gradient(180deg, #ffffff, #e4e4e7)',
  },
  light: {
    '--canvas': '#e9e9ec', '--panel': '#f6f6f7', '--edge': 'rgba(0, 0, 0, 0.07)', '--edge-2': 'rgba(0, 0, 0, 0.1)',
    '--edge-3': 'rgba(0, 0, 0, 0.16)', '--edge-focus': 'rgba(0, 0, 0, 0.38)', '--text': '#0a0a0b', '--text-2': '#52525b',
    '--text-3': '#8b8b94', '--accent': '#0a0a0b', '--accent-fg': '#fafafa', '--fill-1': 'rgba(0, 0, 0, 0.025)',
    '--fill-2': 'rgba(0, 0, 0, 0.045)', '--fill-3': 'rgba(0, 0, 0, 0.07)', '--fill-4': 'rgba(0, 0, 0, 0.12)',
    '--ring': 'rgba(0, 0, 0, 0.06)', '--glow-faint': 'rgba(0, 0, 0, 0.035)', '--accent-glow': 'rgba(0, 0, 0, 0.3)',
    '--pending-ring': 'rgba(0, 0, 0, 0.65)', '--ring-a': '#0a0a0b', '--ring-b': '#71717a', '--wc-hover': 'rgba(0, 0, 0, 0.06)',
    '--nav-active-bg': '#ffffff', '--tile-bg': 'linear-gradient(160deg, #ffffff, #f2f2f4)',
    '--primary-bg': 'linear-gradient(180deg, #2a2a2e, #0a0a0b)',
  },
};

const rect = (d, selector) =>
  d.page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return [r.width, r.height];
  });

describe('look', () => {
  const suite = useBrowser(before, after);

  it('measures at 780 x 520', async () => {
    const d = await suite.open({ info: { ...INSTALL_INFO, running: true } });
    assert.deepEqual(await rect(d, '.titlebar'), [780, 44]);
    assert.deepEqual(await rect(d, '#root'), [780, 476]);
    assert.deepEqual(await rect(d, '.setup-side'), [232, 466]);
    assert.deepEqual(await rect(d, '.setup-main'), [538, 466]);
    const content = await d.page.evaluate(() => {
      const inner = (e) => {
        const s = getComputedStyle(e);
        return e.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
      };
      return [inner(document.getElementById('body')), inner(document.querySelector('.setup-side'))];
    });
    assert.deepEqual(content, [474, 200], 'body content 474 px, side content 200 px');
    assert.deepEqual(await rect(d, '#wc-min'), [38, 30]);
    assert.deepEqual(await rect(d, '.setup-logo'), [46, 46]);
    assert.deepEqual(await rect(d, '.setup-logo .mark'), [21, 21]);
    assert.deepEqual(await rect(d, '.titlebar .mark'), [14, 14]);
    assert.deepEqual(await rect(d, '.step-row'), [200, 34]);
    assert.deepEqual(await rect(d, '.step-row .n'), [22, 22]);
    assert.equal((await rect(d, '#body .input'))[1], 42);
    assert.equal((await rect(d, '#body .path-row .btn'))[1], 42);
    assert.equal((await rect(d, '#foot .btn'))[1], 36);
    assert.deepEqual(await rect(d, '#body .check .box'), [20, 20]);
    assert.deepEqual(await rect(d, '#body .check .box .ico'), [13, 13]);
    assert.deepEqual(await rect(d, '#body .notice .ico'), [17, 17]);
    assert.deepEqual(await rect(d, '#foot .btn-primary .ico'), [16, 16]);
    assert.ok((await rect(d, '#foot'))[1] >= 62);
    const glow = await d.page.evaluate(() => {
      const s = getComputedStyle(document.querySelector('.setup-main'), '::before');
      return [s.width, s.height, s.right, s.top, s.pointerEvents];
    });
    assert.deepEqual(glow, ['420px', '420px', '-140px', '-180px', 'none']);
    await assertNoScrolling(d, 'install options with the notice');
    const fonts = await d.page.evaluate(() => [
      getComputedStyle(document.body).fontFamily,
      getComputedStyle(document.querySelector('#body .input')).fontFamily,
      getComputedStyle(document.querySelector('.step-row .n')).fontFamily,
    ]);
    assert.deepEqual(fonts, [
      'Geist, "Segoe UI Variable", "Segoe UI", sans-serif',
      '"Geist Mono", ui-monospace, Consolas, monospace',
      '"Geist Mono", ui-monospace, Consolas, monospace',
    ]);
    await d.done();
  });

  it('the percent figure uses tabular figures', async () => {
    const d = await suite.open({ answers: { run_install: [{ hold: true }] } });
    await d.press('Next');
    await d.press('Install');
    await d.waitHeld('run_install');
    const r = await d.page.evaluate(() => {
      const percent = document.querySelector('.percent');
      const figure = percent.lastChild;
      const widths = ['11%', '88%', '40%', '17%'].map((t) => {
        figure.textContent = t;
        return figure.getBoundingClientRect().width;
      });
      return [getComputedStyle(percent).fontVariantNumeric, getComputedStyle(figure).fontWeight, widths];
    });
    assert.equal(r[0], 'tabular-nums');
    assert.equal(r[1], '560');
    assert.ok(r[2].every((w) => w === r[2][0]), `widths ${r[2]}`);
    await d.done();
  });

  for (const theme of ['dark', 'light']) {
    it(`the ${theme} palette`, async () => {
      const d = await suite.open({ info: { ...INSTALL_INFO, theme } });
      const tokens = await d.page.evaluate((names) => {
        const s = getComputedStyle(document.documentElement);
        return [Object.fromEntries(names.map((n) => [n, s.getPropertyValue(n).trim()])), s.colorScheme];
      }, Object.keys(PALETTES[theme]));
      assert.deepEqual(tokens, [PALETTES[theme], theme]);
      await d.done();
    });

    it(`control states in the ${theme} palette`, async () => {
      const d = await suite.open({ info: { ...INSTALL_INFO, theme }, reducedMotion: 'reduce' });
      const bg = (sel) => d.page.$eval(sel, (e) => [getComputedStyle(e).backgroundColor, getComputedStyle(e).color]);
      await d.page.hover('#wc-close');
      await d.page.waitForFunction(() => getComputedStyle(document.getElementById('wc-close')).backgroundColor === 'rgb(210, 58, 44)');
      assert.deepEqual(await bg('#wc-close'), ['rgb(210, 58, 44)', 'rgb(255, 255, 255)']);
      await d.page.hover('#wc-min');
      await d.page.waitForFunction(() => getComputedStyle(document.getElementById('wc-min')).backgroundColor !== 'rgba(0, 0, 0, 0)');
      assert.deepEqual(await bg('#wc-min'), theme === 'dark' ? ['rgba(255, 255, 255, 0.07)', 'rgb(244, 244, 245)'] : ['rgba(0, 0, 0, 0.06)', 'rgb(10, 10, 11)']);

      const select = await d.page.evaluate(() => [
        getComputedStyle(document.body).userSelect,
        getComputedStyle(document.querySelector('#body h1')).userSelect,
        getComputedStyle(document.querySelector('#body .input')).userSelect,
      ]);
      assert.deepEqual(select, ['none', 'none', 'text']);

      // Keyboard focus: the outline on buttons; on the box beside a focused checkbox.
      // (The web view snaps a computed outline width to whole pixels; the rules say 1.5px.)
      const rules = await d.page.evaluate(() => {
        const found = {};
        for (const sheet of document.styleSheets) {
          for (const r of sheet.cssRules) {
            if (r.selectorText === ':focus-visible' || r.selectorText === '.check input:focus-visible + .box') found[r.selectorText] = r.style.outline;
          }
        }
        return found;
      });
      assert.deepEqual(rules, {
        ':focus-visible': '1.5px solid var(--edge-focus)',
        '.check input:focus-visible + .box': '1.5px solid var(--edge-focus)',
      });
      await d.page.focus('#foot .btn-primary');
      await d.page.keyboard.press('Shift+Tab');
      await d.page.keyboard.press('Tab');
      const outline = await d.page.$eval('#foot .btn-primary', (e) => [e.matches(':focus-visible'), getComputedStyle(e).outlineStyle, getComputedStyle(e).outlineOffset]);
      assert.deepEqual(outline, [true, 'solid', '2px']);
      await d.page.focus('#body .check input');
      await d.page.keyboard.press('Shift+Tab');
      await d.page.keyboard.press('Tab');
      const box = await d.page.$eval('#body .check input', (input) => {
        const b = input.nextElementSibling;
        return [input.checked, document.activeElement === input, getComputedStyle(b).outlineStyle, getComputedStyle(b).outlineOffset];
      });
      assert.deepEqual(box, [true, true, 'solid', '2px']);
      await d.page.focus('#body .input');
      await d.page.waitForFunction(() => getComputedStyle(document.querySelector('#body .input')).boxShadow.endsWith('0px 0px 0px 4px'));
      const input = await d.page.$eval('#body .input', (e) => [getComputedStyle(e).outlineStyle, getComputedStyle(e).borderTopColor]);
      assert.deepEqual(input, ['none', theme === 'dark' ? 'rgba(255, 255, 255, 0.32)' : 'rgba(0, 0, 0, 0.38)']);
      await d.done();
    });
  }

  it('motion: the entrance, screen, result-mark, tick and spinner animations', async () => {
    const d = await suite.open({ answers: { run_install: [{ hold: true }] } });
    const anim = (sel, pseudo) =>
      d.page.$eval(
        sel,
        (e, p) => {
          const s = getComputedStyle(e, p || undefined);
          return [s.animationName, s.animationDuration, s.animationDelay, s.animationFillMode, s.animationIterationCount, s.animationTimingFunction];
        },
        pseudo,
      );
    const ease = 'cubic-bezier(0.25, 0.8, 0.25, 1)';
    const easeOut = 'cubic-bezier(0.16, 1, 0.3, 1)';
    assert.deepEqual(await anim('.setup-logo'), ['pop-in', '0.7s', '0s', 'both', '1', easeOut]);
    assert.deepEqual(await anim('.setup-logo .mark path'), ['draw', '1s', '0.2s', 'forwards', '1', ease]);
    assert.deepEqual(await anim('.setup-word'), ['rise', '0.6s', '0.45s', 'both', '1', easeOut]);
    assert.deepEqual(await anim('.setup-version'), ['rise', '0.6s', '0.52s', 'both', '1', easeOut]);
    assert.deepEqual(await anim('.steps'), ['fade-in', '0.6s', '0.65s', 'both', '1', ease]);
    assert.deepEqual(await anim('#body > div'), ['rise-sm', '0.42s', '0s', 'both', '1', easeOut]);
    const dash = await d.page.$eval('.setup-logo .mark path', (p) => [getComputedStyle(p).strokeDasharray, getComputedStyle(p).strokeWidth]);
    assert.deepEqual(dash, ['100px', '6.5px']);

    await d.press('Next');
    await d.press('Install');
    await d.waitHeld('run_install');
    await d.progress('shortcuts', 0.5);
    assert.deepEqual(await anim('.task.working .dot', '::after'), ['spin', '0.8s', '0s', 'none', 'infinite', 'linear']);
    assert.deepEqual(await anim('.task.done .dot .ico path'), ['draw', '0.4s', '0s', 'forwards', '1', easeOut]);
    const bar = await d.page.$eval('.meter-lg > i', (e) => [getComputedStyle(e).transitionProperty, getComputedStyle(e).transitionDuration, getComputedStyle(e).transformOrigin]);
    assert.deepEqual(bar, ['transform', '0.26s', '0px 2px']);
    await d.reject('run_install', 'x');
    await d.waitTitle('Setup could not finish');
    assert.deepEqual(await anim('.result-mark'), ['pop', '0.6s', '0s', 'both', '1', 'cubic-bezier(0.34, 1.45, 0.64, 1)']);
    assert.deepEqual(await anim('.result-mark .ico path'), ['draw', '0.52s', '0.24s', 'forwards', '1', easeOut]);
    // Dash and offset as long as each path's declared length: hidden before the draw, whole after.
    await d.settle();
    const marks = await d.page.$$eval('.result-mark .ico path', (paths) =>
      paths.map((p) => {
        const end = getComputedStyle(p).strokeDashoffset;
        for (const a of p.getAnimations()) a.cancel();
        const s = getComputedStyle(p);
        return [p.getAttribute('pathLength'), s.strokeDasharray, s.strokeDashoffset, end];
      }),
    );
    assert.deepEqual(marks, [['20', '20px', '20px', '0px'], ['20', '20px', '20px', '0px']], 'the triangle and the exclamation mark');
    await d.done();
  });

  it('the meter glides to each new fraction and stays still for the same one', async () => {
    const d = await suite.open({ answers: { run_install: [{ hold: true }] } });
    await d.press('Next');
    await d.press('Install');
    await d.waitHeld('run_install');
    await d.progress('extract', 0.5);
    await d.settle();
    // Send and look in the same task, so the check does not depend on elapsed time.
    const glides = await d.page.evaluate(() => {
      const bar = document.querySelector('.meter-lg > i');
      const count = () => bar.getAnimations().length;
      window.__test.progress('extract', 0.5);
      getComputedStyle(bar).transform;
      const same = count();
      window.__test.progress('extract', 0.6);
      getComputedStyle(bar).transform;
      return [same, count()];
    });
    assert.deepEqual(glides, [0, 1]);
    await d.done();
  });

  it('reduced motion: everything ends at once and the working arc stands still', async () => {
    const d = await suite.open({ reducedMotion: 'reduce', answers: { run_install: [{ hold: true }] } });
    const timing = (sel, pseudo) =>
      d.page.$eval(
        sel,
        (e, p) => {
          const s = getComputedStyle(e, p || undefined);
          return [s.animationName, s.animationDuration, s.animationDelay];
        },
        pseudo,
      );
    assert.deepEqual(await timing('.setup-word'), ['rise', '0.001s', '0s']);
    assert.deepEqual(await timing('.steps'), ['fade-in', '0.001s', '0s']);
    assert.deepEqual(await timing('.setup-logo .mark path'), ['draw', '0.001s', '0s']);
    assert.deepEqual(await timing('#body > div'), ['rise-sm', '0.001s', '0s']);
    const tick = await d.page.$eval('#body .check .box .ico path', (p) => getComputedStyle(p).transitionDuration);
    assert.equal(tick, '0.001s');
    await d.press('Next');
    await d.press('Install');
    await d.waitHeld('run_install');
    await d.progress('extract', 0.3);
    const arc = await d.page.$eval('.task.working .dot', (e) => {
      const s = getComputedStyle(e, '::after');
      return [s.content, s.animationName, s.borderTopStyle];
    });
    assert.deepEqual(arc, ['""', 'none', 'solid'], 'the arc is shown but does not spin');
    await d.done();
  });

  it('checkbox ticks: a ticked box shows its tick whole; a change draws it over 300 ms', async () => {
    const d = await suite.open();
    const r = await d.page.$eval('#body .check .box .ico path', (p) => {
      const s = getComputedStyle(p);
      return [s.strokeDasharray, s.strokeDashoffset, s.transitionProperty, s.transitionDuration, p.getAnimations().length];
    });
    assert.deepEqual(r, ['20px', '0px', 'stroke-dashoffset', '0.3s', 0]);
    // Untick and look in the same task, so the check does not depend on elapsed time.
    const off = await d.page.$eval('#body .check', (label) => {
      label.click();
      const path = label.querySelector('.box .ico path');
      const [run] = path.getAnimations();
      const frames = run.effect.getKeyframes();
      return [label.querySelector('input').checked, run.transitionProperty, frames[0].strokeDashoffset, frames.at(-1).strokeDashoffset];
    });
    assert.deepEqual(off, [false, 'stroke-dashoffset', '0px', '20px']);
    await d.done();
  });
});

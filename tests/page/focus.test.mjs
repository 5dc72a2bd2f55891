// Keyboard focus: after a screen change it starts at the new screen's first control, and Tab goes
// round the window's controls without a stop that nothing on the page shows.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.mjs';

/** The focused control, as a person reads it; "(nothing)" for no focused control. */
function focused(d) {
  return d.page.evaluate(() => {
    const e = document.activeElement;
    if (!e || e === document.body || e === document.documentElement) return '(nothing)';
    if (e.id) return `#${e.id}`;
    if (e.matches('input.input')) return 'folder';
    return e.getAttribute('aria-label') || e.closest('label')?.textContent.trim() || e.textContent.trim();
  });
}

async function keys(d, key, count) {
  const stops = [];
  for (let i = 0; i < count; i++) {
    await d.page.keyboard.press(key);
    stops.push(await focused(d));
  }
  return stops;
}

/** Presses a footer button from the keyboard. */
async function enterOn(d, label) {
  await d.page.locator('#foot button', { hasText: label }).focus();
  await d.page.keyboard.press('Enter');
}

const INSTALL_CONTROLS = ['folder', 'Change', 'Create a desktop shortcut', 'Open Molvex when setup finishes', 'Cancel', 'Next'];

// How the screen is reached, where the focus stands then, and the stops of Tab from there, once round.
const CASES = [
  { name: 'the first screen before any key', at: '(nothing)', round: [...INSTALL_CONTROLS, '#wc-min', '#wc-close', 'folder'] },
  {
    name: 'the appearance screen after Next from the keyboard',
    reach: (d) => enterOn(d, 'Next'),
    at: 'Dark theme',
    round: ['Light theme', 'System theme', 'Back', 'Install', '#wc-min', '#wc-close', 'Dark theme'],
  },
  {
    name: 'the install options after Back from the keyboard',
    reach: async (d) => {
      await enterOn(d, 'Next');
      await enterOn(d, 'Back');
    },
    at: 'folder',
    round: [...INSTALL_CONTROLS.slice(1), '#wc-min', '#wc-close', 'folder'],
  },
  {
    name: 'the progress screen, which has no control of its own',
    reach: async (d) => {
      await enterOn(d, 'Next');
      await enterOn(d, 'Install');
      await d.waitHeld('run_install');
    },
    at: '(nothing)',
    round: ['#wc-min', '#wc-close', '#wc-min'],
  },
  {
    name: 'the finish screen drawn after the progress screen',
    reach: async (d) => {
      await enterOn(d, 'Next');
      await enterOn(d, 'Install');
      await d.waitHeld('run_install');
      await d.resolve('run_install', 'D:\\Molvex');
      await d.waitTitle('Molvex is ready');
    },
    at: 'Close',
    round: ['Open Molvex', '#wc-min', '#wc-close', 'Close'],
  },
];

describe('focus', () => {
  const suite = useBrowser(before, after);

  for (const c of CASES) {
    it(`${c.name}: the focus, and Tab and Shift+Tab round the controls`, async () => {
      const d = await suite.open({ answers: { run_install: [{ hold: true }], launch_app: [{ hold: true }] } });
      if (c.reach) await c.reach(d);
      assert.equal(await focused(d), c.at);
      assert.deepEqual(await keys(d, 'Tab', c.round.length), c.round);
      assert.deepEqual(await keys(d, 'Shift+Tab', c.round.length - 1), c.round.slice(0, -1).reverse());
      await d.done();
    });
  }
});

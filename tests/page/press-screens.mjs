// The double-click table of the wizard's footer buttons, and what a press changed, shared by the
// press test files.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { INSTALL_INFO, UNINSTALL_INFO, useBrowser } from './harness.mjs';

const UPDATE_INFO = { ...INSTALL_INFO, existing: { dir: 'C:\\Program Files\\Molvex', version: '1.1.0' } };
const FAILED_INSTALL = { run_install: [{ error: 'Could not create the folder: Access is denied. (os error 5)' }] };
const FAILED_REMOVAL = { run_uninstall: [{ error: '2 tweaks could not be undone, so Molvex was left installed.' }] };

export const button = (d, label) => d.page.locator('button.btn', { hasText: new RegExp(`^\\s*${label}\\s*$`) });

/** What a press changed: the screen, its checkboxes, the native calls and the window operations. */
export function outcome(d) {
  return d.page.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    return {
      title: document.querySelector('#body h1')?.textContent ?? null,
      foot: [...document.querySelectorAll('#foot > *')].map((e) => e.textContent.trim()),
      ticks: [...document.querySelectorAll('#body .check input')].map((e) => e.checked),
      calls: window.__test.calls.map((c) => `${c.cmd} ${JSON.stringify(c.args ?? null)}`),
      window: window.__test.windowCalls.filter((c) => c.op !== 'show').map((c) => c.op),
    };
  });
}

async function toFinish(d) {
  await d.page.locator('#body .check', { hasText: 'Open Molvex' }).click();
  await d.press('Next');
  await d.press('Install');
  await d.waitTitle('Molvex is ready');
}

// Every footer button of every screen that has buttons, and Change: how to reach the screen
// (with single clicks in quick succession), and the buttons.
export const CHOICE_SCREENS = [
  { screen: 'install options', labels: ['Change', 'Cancel', 'Next'], answers: { pick_folder: [{ hold: true }] } },
  { screen: 'appearance', labels: ['Back', 'Install'], reach: (d) => d.press('Next'), answers: { run_install: [{ hold: true }] } },
  { screen: 'update appearance', info: UPDATE_INFO, labels: ['Update'], reach: (d) => d.press('Next'), answers: { run_install: [{ hold: true }] } },
  { screen: 'uninstall options', info: UNINSTALL_INFO, labels: ['Cancel', 'Uninstall'], answers: { run_uninstall: [{ hold: true }] } },
];

// The install path's finish and failure screens.
export const INSTALL_END_SCREENS = [
  {
    screen: 'install failure',
    labels: ['Close', 'Back'],
    answers: FAILED_INSTALL,
    reach: async (d) => {
      await d.press('Next');
      await d.press('Install');
      await d.waitTitle('Setup could not finish');
    },
  },
  { screen: 'install finish', labels: ['Close', 'Open Molvex'], answers: { run_install: [{ value: 'D:\\Molvex' }], launch_app: [{ hold: true }] }, reach: toFinish },
  {
    screen: 'launch failure',
    labels: ['Close'],
    answers: { run_install: [{ value: 'D:\\Molvex' }], launch_app: [{ error: 'Could not start Molvex' }] },
    reach: async (d) => {
      await toFinish(d);
      await d.press('Open Molvex');
      await d.waitTitle('Molvex could not be opened');
    },
  },
];

// The failure screen of a boot, and the removal's failure and finish screens.
export const OTHER_END_SCREENS = [
  { screen: 'boot failure', labels: ['Close'], answers: { setup_info: [{ error: 'Could not read the registry' }] } },
  {
    screen: 'removal failure with undo unticked',
    info: UNINSTALL_INFO,
    labels: ['Close', 'Back'],
    answers: FAILED_REMOVAL,
    reach: async (d) => {
      await d.page.locator('#body .check').click();
      await d.press('Uninstall');
      await d.waitTitle('Uninstall stopped');
    },
  },
  {
    screen: 'removal finish',
    info: UNINSTALL_INFO,
    labels: ['Close'],
    answers: { run_uninstall: [{ value: { reverted: true, revertFailures: 0 } }] },
    reach: async (d) => {
      await d.press('Uninstall');
      await d.waitTitle('Molvex has been removed');
    },
  },
];

/** A suite of double-clicks on every button of the given screens: each acts as one click. */
export function doubleClicks(title, screens) {
  describe(title, () => {
    const suite = useBrowser(before, after);

    /** Opens the page on the case's screen, presses its button as `press` does, and returns what changed. */
    async function pressOn(c, label, press) {
      const d = await suite.open({ info: c.info, answers: c.answers });
      if (c.reach) await c.reach(d);
      const before = await outcome(d);
      await press(button(d, label));
      const after = await outcome(d);
      await d.done();
      return { before, after };
    }

    for (const c of screens) {
      for (const label of c.labels) {
        it(`a double-click on ${label} of the ${c.screen} screen acts as one click`, async () => {
          const single = await pressOn(c, label, (b) => b.click());
          assert.notDeepEqual(single.after, single.before, 'a single click acts');
          const double = await pressOn(c, label, (b) => b.dblclick());
          assert.deepEqual(double.after, single.after);
        });
      }
    }
  });
}

// Every press acts once: the second click of a double-click, a press begun on the screen
// before, or a held key never reaches a button of the screen that the first press drew.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { INSTALL_INFO, UNINSTALL_INFO, useBrowser } from './harness.mjs';

const UPDATE_INFO = { ...INSTALL_INFO, existing: { dir: 'C:\\Program Files\\Molvex', version: '1.1.0' } };
const FAILED_INSTALL = { run_install: [{ error: 'Could not create the folder: Access is denied. (os error 5)' }] };
const FAILED_REMOVAL = { run_uninstall: [{ error: '2 tweaks could not be undone, so Molvex was left installed.' }] };

const button = (d, label) => d.page.locator('button.btn', { hasText: new RegExp(`^\\s*${label}\\s*$`) });

/** What a press changed: the screen, its checkboxes, the native calls and the window operations. */
function outcome(d) {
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
const SCREENS = [
  { screen: 'install options', labels: ['Change', 'Cancel', 'Next'], answers: { pick_folder: [{ hold: true }] } },
  { screen: 'appearance', labels: ['Back', 'Install'], reach: (d) => d.press('Next'), answers: { run_install: [{ hold: true }] } },
  { screen: 'update appearance', info: UPDATE_INFO, labels: ['Update'], reach: (d) => d.press('Next'), answers: { run_install: [{ hold: true }] } },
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
  { screen: 'boot failure', labels: ['Close'], answers: { setup_info: [{ error: 'Could not read the registry' }] } },
  { screen: 'uninstall options', info: UNINSTALL_INFO, labels: ['Cancel', 'Uninstall'], answers: { run_uninstall: [{ hold: true }] } },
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

describe('presses', () => {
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

  for (const c of SCREENS) {
    for (const label of c.labels) {
      it(`a double-click on ${label} of the ${c.screen} screen acts as one click`, async () => {
        const single = await pressOn(c, label, (b) => b.click());
        assert.notDeepEqual(single.after, single.before, 'a single click acts');
        const double = await pressOn(c, label, (b) => b.dblclick());
        assert.deepEqual(double.after, single.after);
      });
    }
  }

  it('separate single clicks at one spot in quick succession each act', async () => {
    const d = await suite.open({ answers: { run_install: [{ hold: true }] } });
    const box = await button(d, 'Next').boundingBox();
    const x = box.x + box.width - 20;
    const y = box.y + box.height / 2;
    await d.page.mouse.click(x, y);
    await d.page.mouse.click(x, y);
    await d.waitHeld('run_install');
    assert.equal(await d.text('#body h1'), 'Installing');
    assert.equal((await d.calls('run_install')).length, 1);
    await d.done();
  });

  it('a press begun on the screen before does not act on the screen drawn meanwhile', async () => {
    const d = await suite.open({ answers: { run_install: [{ hold: true }], launch_app: [{ value: null }] } });
    await d.page.locator('#body .check', { hasText: 'Open Molvex' }).click();
    const box = await button(d, 'Next').boundingBox();
    await d.press('Next');
    await d.press('Install');
    await d.waitHeld('run_install');
    // Pressed on the progress screen where Open Molvex will stand, released once it does.
    await d.page.mouse.move(box.x + box.width - 20, box.y + box.height / 2);
    await d.page.mouse.down();
    await d.resolve('run_install', 'D:\\Molvex');
    await d.waitTitle('Molvex is ready');
    await d.page.mouse.up();
    assert.deepEqual((await outcome(d)).calls.filter((c) => c.startsWith('launch_app')), []);
    await button(d, 'Open Molvex').click();
    assert.equal((await d.calls('launch_app')).length, 1, 'the next press acts');
    await d.done();
  });

  for (const [key, name] of [['Enter', 'Enter'], [' ', 'Space']]) {
    it(`${name} held down on a focused button presses it once`, async () => {
      const d = await suite.open({ answers: { run_install: [{ hold: true }] } });
      await button(d, 'Next').focus();
      for (let i = 0; i < 8; i++) await d.page.keyboard.down(key);
      await d.page.keyboard.up(key);
      const after = await outcome(d);
      assert.equal(after.title, 'Pick a look');
      assert.deepEqual(after.calls, ['setup_info null']);

      await button(d, 'Install').focus();
      await d.page.keyboard.press(key);
      await d.waitHeld('run_install');
      assert.equal(await d.text('#body h1'), 'Installing', 'a fresh key press acts');
      await d.done();
    });

    it(`${name} held down on Change opens one dialog`, async () => {
      const d = await suite.open({ answers: { pick_folder: [{ hold: true }] } });
      await button(d, 'Change').focus();
      for (let i = 0; i < 8; i++) await d.page.keyboard.down(key);
      await d.page.keyboard.up(key);
      assert.deepEqual((await outcome(d)).calls, ['setup_info null', 'pick_folder {"current":"C:\\\\Program Files\\\\Molvex"}']);
      await d.done();
    });
  }
});

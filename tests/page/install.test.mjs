// The install and update path: options, appearance, progress, finish, failure and Open.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { INSTALL_INFO, assertNoScrolling, until, useBrowser } from './harness.mjs';

const FOLDER = 'C:\\Program Files\\Molvex';
const UPDATE_INFO = { ...INSTALL_INFO, existing: { dir: FOLDER, version: '1.1.0' } };

const bodyTexts = (d, selector) => d.page.$$eval(`#body ${selector}`, (els) => els.map((e) => e.textContent));

/** The checkbox states of the install options screen. */
const ticks = (d) => d.page.$$eval('#body .check input', (els) => els.map((e) => e.checked));

async function toProgress(d) {
  await d.press('Next');
  await d.waitTitle('Pick a look');
  await d.press('Install');
  await d.waitTitle('Installing');
  await d.waitHeld('run_install');
}

describe('install path', () => {
  const suite = useBrowser(before, after);

  it('a fresh installation: Welcome, Install Molvex, the fresh lede, Install', async () => {
    const d = await suite.open();
    assert.deepEqual(await bodyTexts(d, '.eyebrow'), ['Welcome']);
    assert.equal(await d.text('#body h1'), 'Install Molvex');
    assert.deepEqual(await bodyTexts(d, '.lede'), [
      'Safe, reversible performance tweaks for Windows and your games. Setup takes a few seconds.',
    ]);
    assert.equal(await d.page.textContent('#body .field > label'), 'Install location4.9 MB');
    assert.equal(await d.text('#body .hint'), '4.9 MB');
    assert.equal(await d.page.getAttribute('#body .input', 'spellcheck'), 'false');
    assert.deepEqual(
      await bodyTexts(d, '.check'),
      ['Create a desktop shortcut', 'Open Molvex when setup finishes'],
    );
    assert.deepEqual(await ticks(d), [true, true]);
    assert.equal(await d.page.locator('#body .notice').count(), 0, 'no notice when Molvex is not running');
    assert.deepEqual(await d.footLabels(), ['Cancel', 'Next']);
    assert.equal(await d.page.locator('#foot .btn-primary svg.ico').count(), 1, 'Next carries its arrow');
    assert.deepEqual(await d.stepRows(), [
      { cls: 'step-row active', badge: '1', tick: false, label: 'Location' },
      { cls: 'step-row', badge: '2', tick: false, label: 'Appearance' },
      { cls: 'step-row', badge: '3', tick: false, label: 'Install' },
      { cls: 'step-row', badge: '4', tick: false, label: 'Finish' },
    ]);
    await d.press('Next');
    await d.waitTitle('Pick a look');
    assert.deepEqual(await d.footLabels(), ['Back', 'Install']);
    await d.done();
  });

  it('an update: the installed version, Update Molvex, the update lede, Update', async () => {
    const d = await suite.open({ info: UPDATE_INFO });
    assert.deepEqual(await bodyTexts(d, '.eyebrow'), ['Installed: 1.1.0']);
    assert.equal(await d.text('#body h1'), 'Update Molvex');
    assert.deepEqual(await bodyTexts(d, '.lede'), [
      'The new version replaces the old one. Your account, applied tweaks and undo history are kept.',
    ]);
    await d.press('Next');
    await d.waitTitle('Pick a look');
    assert.deepEqual(await d.footLabels(), ['Back', 'Update']);
    await d.done();
  });

  it('an update from an unknown version says "earlier version"; the progress title stays Installing', async () => {
    const d = await suite.open({ info: { ...UPDATE_INFO, existing: { dir: FOLDER, version: '' } }, answers: { run_install: [{ hold: true }] } });
    assert.deepEqual(await bodyTexts(d, '.eyebrow'), ['Installed: earlier version']);
    assert.equal(await d.text('#body h1'), 'Update Molvex');
    await d.press('Next');
    await d.waitTitle('Pick a look');
    await d.press('Update');
    await d.waitTitle('Installing');
    await d.done();
  });

  it('the running notice stands under the two checkboxes', async () => {
    const d = await suite.open({ info: { ...INSTALL_INFO, running: true } });
    const r = await d.page.evaluate(() => {
      const content = document.querySelector('#body > div');
      const kids = [...content.children].map((e) => e.className || e.tagName);
      const notice = content.querySelector('.notice');
      return { kids, text: notice.textContent, icon: notice.querySelector('svg').getAttribute('class'), margin: notice.style.marginTop };
    });
    assert.deepEqual(r.kids, ['eyebrow', 'H1', 'lede', 'field', 'check', 'check', 'notice']);
    assert.equal(r.text, 'Molvex is open. Setup will close it before installing.');
    assert.equal(r.icon, 'ico ');
    assert.equal(r.margin, '10px');
    await d.done();
  });

  it('Change with a chosen folder replaces the field; a cancelled dialog keeps the typed text', async () => {
    const d = await suite.open({ answers: { pick_folder: [{ value: 'D:\\Games\\Molvex' }, { value: null }, { value: '' }, { error: 'invalid args' }] } });
    await d.page.fill('#body .input', 'E:\\typed');
    await d.press('Change');
    await d.page.waitForFunction(() => document.querySelector('#body .input').value === 'D:\\Games\\Molvex');
    const [first] = await d.calls('pick_folder');
    assert.deepEqual(first.args, { current: 'E:\\typed' });

    await d.page.fill('#body .input', 'F:\\mine');
    for (let i = 0; i < 3; i++) await d.press('Change');
    await until(async () => (await d.calls('pick_folder')).length === 4, 'four pick_folder calls');
    await d.page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
    assert.equal(await d.page.inputValue('#body .input'), 'F:\\mine');
    assert.deepEqual(await d.footLabels(), ['Cancel', 'Next'], 'a rejection shows nothing');
    await d.done();
  });

  it('an answer of Change after the screen was left is lost', async () => {
    const d = await suite.open({ answers: { pick_folder: [{ hold: true }], run_install: [{ hold: true }] } });
    await d.press('Change');
    await d.waitHeld('pick_folder');
    await d.press('Next');
    await d.waitTitle('Pick a look');
    await d.resolve('pick_folder', 'D:\\Late');
    await d.press('Back');
    await d.waitTitle('Install Molvex');
    assert.equal(await d.page.inputValue('#body .input'), FOLDER);
    await d.done();
  });

  it('Next and Back keep the edited folder and the checkbox states', async () => {
    const d = await suite.open({ answers: { run_install: [{ hold: true }] } });
    await d.page.fill('#body .input', '  D:\\Apps\\Molvex ');
    await d.page.locator('#body .check', { hasText: 'Create a desktop shortcut' }).click();
    assert.deepEqual(await ticks(d), [false, true]);
    await d.press('Next');
    await d.waitTitle('Pick a look');
    assert.deepEqual(await d.stepRows(), [
      { cls: 'step-row done', badge: '', tick: true, label: 'Location' },
      { cls: 'step-row active', badge: '2', tick: false, label: 'Appearance' },
      { cls: 'step-row', badge: '3', tick: false, label: 'Install' },
      { cls: 'step-row', badge: '4', tick: false, label: 'Finish' },
    ]);
    await d.press('Back');
    await d.waitTitle('Install Molvex');
    assert.equal(await d.page.inputValue('#body .input'), '  D:\\Apps\\Molvex ');
    assert.deepEqual(await ticks(d), [false, true]);

    // Edits made without Next are not kept.
    await d.page.fill('#body .input', 'X:\\discarded');
    await d.press('Next');
    await d.press('Back');
    await d.waitTitle('Install Molvex');
    assert.equal(await d.page.inputValue('#body .input'), 'X:\\discarded');

    await d.press('Next');
    await d.waitTitle('Pick a look');
    await d.page.locator('.theme-tile[data-value="light"]').click();
    // The reveal swaps the palette inside the view transition's update, a moment after the click.
    await d.page.waitForFunction(() => document.documentElement.dataset.theme === 'light');
    await d.press('Install');
    await d.waitHeld('run_install');
    const [call] = await d.calls('run_install');
    assert.deepEqual(call.args, { dir: 'X:\\discarded', desktop: false, theme: 'light' });
    await d.done();
  });

  it('the progress view follows the steps', async () => {
    const d = await suite.open({ answers: { run_install: [{ hold: true }] } });
    await toProgress(d);
    const view = () =>
      d.page.evaluate(() => ({
        percent: document.querySelector('.percent').lastChild.textContent,
        label: document.querySelector('.percent').firstChild.textContent,
        bar: document.querySelector('.meter-lg > i').style.transform,
        rows: [...document.querySelectorAll('#body .task')].map((r) => r.className),
      }));
    assert.equal(await d.text('#body .lede'), 'Copying Molvex to your PC and setting up shortcuts.');
    assert.deepEqual(await d.footLabels(), ['Please keep this window open.']);
    assert.deepEqual(await d.taskRows(), [
      { cls: 'task', text: 'Copying Molvex' },
      { cls: 'task', text: 'Creating shortcuts' },
      { cls: 'task', text: 'Registering with Windows' },
    ]);
    assert.deepEqual(await view(), { percent: '0%', label: 'Copying Molvex', bar: '', rows: ['task', 'task', 'task'] });
    assert.deepEqual((await d.stepRows()).map((r) => r.cls), ['step-row done', 'step-row done', 'step-row active', 'step-row']);

    const [sub] = await d.subscriptions();
    const [run] = await d.calls('run_install');
    assert.equal(sub.event, 'setup-progress');
    assert.ok(sub.active && sub.seq < run.seq, 'the subscription stands before run_install is called');

    await d.progress('prepare', 0.02);
    assert.deepEqual(await view(), { percent: '2%', label: 'Copying Molvex', bar: 'scaleX(0.02)', rows: ['task', 'task', 'task'] });
    await d.progress('extract', 0.1);
    assert.deepEqual(await view(), { percent: '10%', label: 'Copying Molvex', bar: 'scaleX(0.1)', rows: ['task working', 'task', 'task'] });
    await d.progress('extract', 0.425);
    assert.equal((await view()).percent, '43%', 'halves round upward');
    await d.progress('shortcuts', 0.9);
    assert.deepEqual(await view(), { percent: '90%', label: 'Creating shortcuts', bar: 'scaleX(0.9)', rows: ['task done', 'task working', 'task'] });
    await d.progress('done', 1);
    assert.deepEqual(await view(), { percent: '100%', label: 'Finished', bar: 'scaleX(1)', rows: ['task done', 'task done', 'task done'] });
    await d.done();
  });

  it('a row without events turns done when a later row starts', async () => {
    const d = await suite.open({ answers: { run_install: [{ hold: true }] } });
    await toProgress(d);
    await d.progress('register', 0.95);
    assert.deepEqual((await d.taskRows()).map((r) => r.cls), ['task done', 'task done', 'task working']);
    await d.done();
  });

  it('the answer shows the finish screen 500 ms later; the title-bar close stays inert until then', async () => {
    const d = await suite.open({ clock: true, answers: { run_install: [{ hold: true }] } });
    await toProgress(d);
    await d.page.click('#wc-close');
    await d.resolve('run_install', 'D:\\Molvex', [['register', 0.95]]);
    await d.page.waitForFunction(() => document.querySelector('.percent').lastChild.textContent === '100%');
    assert.equal(await d.text('.percent > span:first-child'), 'Finished');
    await d.page.clock.runFor(499);
    assert.equal(await d.text('#body h1'), 'Installing');
    await d.page.click('#wc-close');
    assert.deepEqual(await d.windowCalls('close'), [], 'closing is refused while busy');
    const [sub] = await d.subscriptions();
    assert.equal(sub.ended, false, 'the subscription stands through the pause');
    await d.page.clock.runFor(1);
    await d.waitTitle('Molvex is ready');
    await until(async () => (await d.subscriptions())[0].ended, 'the subscription to end');
    assert.equal((await d.subscriptions())[0].titleAtEnd, 'Molvex is ready', 'it ends after the finish screen is up');
    await d.page.click('#wc-close');
    assert.equal((await d.windowCalls('close')).length, 1);
    await d.done();
  });

  it('the finish screen: texts with and without the desktop shortcut', async () => {
    for (const desktop of [true, false]) {
      const events = [['prepare', 0.02], ['extract', 0.5], ['shortcuts', 0.85], ['register', 0.95], ['done', 1]];
      const d = await suite.open({ answers: { run_install: [{ delay: 30, events, value: FOLDER }] } });
      if (!desktop) await d.page.locator('#body .check', { hasText: 'desktop' }).click();
      await d.page.locator('#body .check', { hasText: 'Open Molvex' }).click();
      await d.press('Next');
      await d.press('Install');
      await d.waitTitle('Molvex is ready');
      assert.deepEqual(await bodyTexts(d, '.lede'), [
        desktop ? "You'll find it in the Start menu and on your desktop." : "You'll find it in the Start menu.",
        'Windows will ask for permission each time Molvex opens. That is expected: Molvex changes system settings, so it needs administrator access.',
      ]);
      assert.equal(await d.page.locator('#body .result-mark:not(.warn) svg.ico').count(), 1);
      assert.deepEqual(await d.footLabels(), ['Close', 'Open Molvex']);
      assert.equal(await d.page.locator('#foot .btn-primary svg').count(), 0, 'Open Molvex has no icon');
      assert.deepEqual((await d.stepRows()).map((r) => r.cls), ['step-row done', 'step-row done', 'step-row done', 'step-row active']);
      await d.press('Close');
      assert.equal((await d.windowCalls('close')).length, 1);
      await d.done();
    }
  });

  it('an install failure, then Back and Install again: a fresh view and a fresh subscription', async () => {
    const d = await suite.open({ answers: { run_install: [{ hold: true }] } });
    await toProgress(d);
    await d.progress('extract', 0.4);
    await d.reject('run_install', 'Could not create the folder: Access is denied. (os error 5)');
    await d.waitTitle('Setup could not finish');
    assert.equal(await d.text('#body .lede'), 'Could not create the folder: Access is denied. (os error 5)');
    assert.equal(await d.page.locator('#body .result-mark.warn svg').count(), 1);
    assert.deepEqual(await d.footLabels(), ['Close', 'Back']);
    assert.deepEqual((await d.stepRows()).map((r) => r.cls), ['step-row done', 'step-row done', 'step-row active', 'step-row'], 'the side list stays');
    await until(async () => (await d.subscriptions())[0].ended, 'the first subscription to end');

    await d.press('Back');
    await d.waitTitle('Pick a look');
    await d.press('Install');
    await d.waitTitle('Installing');
    await d.waitHeld('run_install');
    assert.equal(await d.text('.percent > span:last-child'), '0%');
    assert.deepEqual((await d.taskRows()).map((r) => r.cls), ['task', 'task', 'task']);
    assert.equal(await d.page.locator('.meter-lg > i').getAttribute('style'), null);
    const subs = await d.subscriptions();
    assert.equal(subs.length, 2);
    assert.equal(subs[0].ended, true);
    assert.equal(subs[1].active, true);
    assert.equal(await d.page.evaluate(() => window.__test.listeners('setup-progress')), 1);
    await d.done();
  });

  it('a rejection without a text says "Something went wrong."', async () => {
    const d = await suite.open({ answers: { run_install: [{ error: null }] } });
    await d.press('Next');
    await d.press('Install');
    await d.waitTitle('Setup could not finish');
    assert.equal(await d.text('#body .lede'), 'Something went wrong.');
    await d.done();
  });

  it('a failing subscription shows the failure screen and starts no install', async () => {
    const d = await suite.open({ listenError: 'listening is not allowed' });
    await d.press('Next');
    await d.press('Install');
    await d.waitTitle('Setup could not finish');
    assert.equal(await d.text('#body .lede'), 'listening is not allowed');
    assert.deepEqual(await d.calls('run_install'), []);
    await d.page.click('#wc-close');
    assert.equal((await d.windowCalls('close')).length, 1, 'the page is not left busy');
    await d.done();
  });

  it('a long failure text is clipped by the body, above the foot', async () => {
    const long = 'Could not write the file. '.repeat(60);
    const d = await suite.open({ answers: { run_install: [{ error: long }] } });
    await d.press('Next');
    await d.press('Install');
    await d.waitTitle('Setup could not finish');
    const r = await d.page.evaluate(() => {
      const body = document.querySelector('#body');
      const lede = body.querySelector('.lede').getBoundingClientRect();
      return { overflow: getComputedStyle(body).overflow, cut: lede.bottom > body.getBoundingClientRect().bottom };
    });
    assert.deepEqual(r, { overflow: 'clip', cut: true });
    await assertNoScrolling(d, 'a failure text longer than the body');
    await d.done();
  });
});

describe('opening Molvex', () => {
  const suite = useBrowser(before, after);

  async function toFinish(options = {}) {
    const d = await suite.open({ clock: true, ...options, answers: { run_install: [{ value: 'D:\\Molvex' }], ...options.answers } });
    if (options.launch === false) await d.page.locator('#body .check', { hasText: 'Open Molvex' }).click();
    await d.press('Next');
    await d.press('Install');
    await d.page.waitForFunction(() => document.querySelector('.percent')?.lastChild.textContent === '100%');
    await d.page.clock.runFor(500);
    await d.waitTitle('Molvex is ready');
    return d;
  }

  it('ticked: the automatic press 1400 ms later opens Molvex, and the window closes 300 ms after the answer', async () => {
    const d = await toFinish({ answers: { launch_app: [{ hold: true }] } });
    await d.page.clock.runFor(1399);
    assert.deepEqual(await d.calls('launch_app'), []);
    await d.page.clock.runFor(1);
    await d.waitHeld('launch_app');
    const [call] = await d.calls('launch_app');
    assert.deepEqual(call.args, { dir: 'D:\\Molvex' }, 'the answered folder, not the typed one');
    await d.resolve('launch_app', null);
    await d.page.clock.runFor(299);
    assert.deepEqual(await d.windowCalls('close'), []);
    await d.page.clock.runFor(1);
    await until(async () => (await d.windowCalls('close')).length === 1, 'the window to close');
    await d.done();
  });

  it('unticked: the finish screen waits for the user', async () => {
    const d = await toFinish({ launch: false, answers: { launch_app: [{ value: null }] } });
    await d.page.clock.runFor(10_000);
    assert.deepEqual(await d.calls('launch_app'), []);
    assert.equal(await d.text('#body h1'), 'Molvex is ready');
    await d.press('Open Molvex');
    await until(async () => (await d.calls('launch_app')).length === 1, 'launch_app');
    await d.page.clock.runFor(300);
    await until(async () => (await d.windowCalls('close')).length === 1, 'the window to close');
    await d.done();
  });

  it('Open pressed before the automatic press launches Molvex once', async () => {
    const d = await toFinish({ answers: { launch_app: [{ hold: true }] } });
    await d.page.clock.runFor(200);
    await d.press('Open Molvex');
    await d.waitHeld('launch_app');
    await d.press('Open Molvex');
    await d.page.clock.runFor(1300);
    assert.equal((await d.calls('launch_app')).length, 1, 'neither a second press nor the automatic one launches again');
    await d.resolve('launch_app', null);
    await d.page.clock.runFor(2000);
    assert.equal((await d.calls('launch_app')).length, 1);
    assert.equal((await d.windowCalls('close')).length, 1);
    await d.done();
  });

  it('a failing launch: one failure screen with Close alone, the side list still on Finish', async () => {
    const d = await toFinish({ answers: { launch_app: [{ error: 'Could not start Molvex: The system cannot find the file specified. (os error 2)' }] } });
    await d.page.clock.runFor(100);
    await d.press('Open Molvex');
    await d.waitTitle('Molvex could not be opened');
    assert.equal(await d.text('#body .lede'), 'Could not start Molvex: The system cannot find the file specified. (os error 2)');
    assert.deepEqual(await d.footLabels(), ['Close']);
    assert.deepEqual((await d.stepRows()).map((r) => r.cls), ['step-row done', 'step-row done', 'step-row done', 'step-row active']);
    const screen = await d.page.evaluateHandle(() => document.querySelector('#body > div'));
    await d.page.clock.runFor(5000);
    assert.equal((await d.calls('launch_app')).length, 1, 'the automatic press does not run on the failure screen');
    assert.equal(await d.page.evaluate((el) => el === document.querySelector('#body > div'), screen), true, 'the failure screen is not drawn anew');
    await d.press('Close');
    assert.equal((await d.windowCalls('close')).length, 1);
    await d.done();
  });

  it('the automatic press that fails shows the failure screen once', async () => {
    const d = await toFinish({ answers: { launch_app: [{ error: 'Could not start Molvex' }] } });
    await d.page.clock.runFor(1400);
    await d.waitTitle('Molvex could not be opened');
    await d.page.clock.runFor(5000);
    assert.equal((await d.calls('launch_app')).length, 1);
    await d.done();
  });
});

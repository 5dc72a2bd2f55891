// The install path from Install on: progress, finish and failure screens.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { assertNoScrolling, until, useBrowser } from './harness.mjs';

const FOLDER = 'C:\\Program Files\\Molvex';
const bodyTexts = (d, selector) => d.page.$$eval(`#body ${selector}`, (els) => els.map((e) => e.textContent));

async function toProgress(d) {
  await d.press('Next');
  await d.waitTitle('Pick a look');
  await d.press('Install');
  await d.waitTitle('Installing');
  await d.waitHeld('run_install');
}

describe('install progress, finish and failure', () => {
  const suite = useBrowser(before, after);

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

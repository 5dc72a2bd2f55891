// Opening Molvex from the finish screen: the automatic press, Open, and a failing launch.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { until, useBrowser } from './harness.mjs';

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

// The removal path: options, progress, finish and failure.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { UNINSTALL_INFO, until, useBrowser } from './harness.mjs';

const UNDONE = { reverted: true, revertFailures: 0 };
const KEPT = { reverted: false, revertFailures: 0 };

const ledes = (d) => d.page.$$eval('#body .lede', (els) => els.map((e) => e.textContent));
const undoBox = (d) => d.page.locator('#body .check input');

describe('removal path', () => {
  const suite = useBrowser(before, after);

  it('the options screen', async () => {
    const d = await suite.open({ info: UNINSTALL_INFO });
    assert.equal(await d.text('#body .eyebrow'), 'Version 1.2.0');
    assert.equal(await d.text('#body h1'), 'Uninstall Molvex');
    assert.deepEqual(await ledes(d), [
      'This removes Molvex, its shortcuts and its entry in Windows settings.',
      'Restore points you created stay available in Windows System Restore.',
    ]);
    const r = await d.page.evaluate(() => {
      const check = document.querySelector('#body .check');
      const note = [...document.querySelectorAll('#body .lede')].at(-1);
      return {
        label: check.querySelector('span:last-child').firstChild.textContent,
        hint: check.querySelector('small').textContent,
        wrapMargin: check.parentElement.style.marginTop,
        noteSize: getComputedStyle(note).fontSize,
        noteColour: getComputedStyle(note).color,
        text3: getComputedStyle(document.documentElement).getPropertyValue('--text-3').trim(),
      };
    });
    assert.deepEqual(r, {
      label: 'Undo every change Molvex made first',
      hint: 'Recommended. Puts back the original value of every setting Molvex changed.',
      wrapMargin: '22px',
      noteSize: '12.5px',
      noteColour: 'rgb(98, 98, 106)',
      text3: '#62626a',
    });
    assert.equal(await undoBox(d).isChecked(), true);
    assert.deepEqual(await d.footLabels(), ['Cancel', 'Uninstall']);
    assert.equal(await d.page.locator('#foot svg').count(), 0);
    await d.press('Cancel');
    assert.equal((await d.windowCalls('close')).length, 1);
    await d.done();
  });

  it('removal with undo: both rows, the undo lede and the undo finish text', async () => {
    const d = await suite.open({ info: UNINSTALL_INFO, clock: true, answers: { run_uninstall: [{ hold: true }] } });
    await d.press('Uninstall');
    await d.waitTitle('Uninstalling');
    await d.waitHeld('run_uninstall');
    assert.deepEqual((await d.calls('run_uninstall'))[0].args, { revert: true });
    assert.deepEqual(await ledes(d), ['Undoing tweaks first, then removing Molvex.']);
    assert.deepEqual(await d.taskRows(), [
      { cls: 'task', text: 'Undoing Molvex changes' },
      { cls: 'task', text: 'Removing files and shortcuts' },
    ]);
    assert.deepEqual((await d.stepRows()).map((r) => r.cls), ['step-row done', 'step-row active', 'step-row']);
    const [sub] = await d.subscriptions();
    assert.ok(sub.active && sub.seq < (await d.calls('run_uninstall'))[0].seq);

    await d.progress('prepare', 0.05);
    assert.deepEqual((await d.taskRows()).map((r) => r.cls), ['task', 'task']);
    await d.progress('revert', 0.15);
    assert.deepEqual((await d.taskRows()).map((r) => r.cls), ['task working', 'task']);
    assert.equal(await d.text('.percent > span:first-child'), 'Undoing Molvex changes');
    await d.progress('files', 0.6);
    assert.deepEqual((await d.taskRows()).map((r) => r.cls), ['task done', 'task working']);

    await d.page.click('#wc-close');
    await d.resolve('run_uninstall', UNDONE, [['done', 1]]);
    await d.page.waitForFunction(() => document.querySelector('.percent').firstChild.textContent === 'Finished');
    await d.page.click('#wc-close');
    await d.page.clock.runFor(500);
    await d.waitTitle('Molvex has been removed');
    assert.deepEqual(await d.windowCalls('close'), [], 'the close button was inert while busy');
    assert.deepEqual(await ledes(d), [
      'Every change Molvex made has been undone. Restart your PC to make sure everything is fully back to how it was.',
    ]);
    assert.deepEqual(await d.footLabels(), ['Close']);
    assert.deepEqual((await d.stepRows()).map((r) => r.cls), ['step-row done', 'step-row done', 'step-row active']);
    await until(async () => (await d.subscriptions())[0].ended, 'the subscription to end');
    assert.equal((await d.subscriptions())[0].titleAtEnd, 'Molvex has been removed');
    await d.press('Close');
    assert.equal((await d.windowCalls('close')).length, 1);
    await d.done();
  });

  it('removal with undo chosen and no revert event: the undo row turns done with "files"', async () => {
    const d = await suite.open({ info: UNINSTALL_INFO, answers: { run_uninstall: [{ hold: true }] } });
    await d.press('Uninstall');
    await d.waitHeld('run_uninstall');
    await d.progress('prepare', 0.05);
    await d.progress('files', 0.6);
    assert.deepEqual((await d.taskRows()).map((r) => r.cls), ['task done', 'task working']);
    await d.done();
  });

  it('removal without undo: one row, its own lede and finish text', async () => {
    const d = await suite.open({ info: UNINSTALL_INFO, answers: { run_uninstall: [{ hold: true }] } });
    await d.page.locator('#body .check').click();
    assert.equal(await undoBox(d).isChecked(), false);
    await d.press('Uninstall');
    await d.waitHeld('run_uninstall');
    assert.deepEqual((await d.calls('run_uninstall'))[0].args, { revert: false });
    assert.deepEqual(await ledes(d), ['Removing Molvex from your PC.']);
    assert.deepEqual(await d.taskRows(), [{ cls: 'task', text: 'Removing files and shortcuts' }]);
    assert.equal(await d.text('.percent > span:first-child'), 'Removing files and shortcuts');
    await d.resolve('run_uninstall', KEPT);
    await d.waitTitle('Molvex has been removed');
    assert.deepEqual(await ledes(d), ['Molvex is gone. Tweaks you applied are still in place.']);
    await d.done();
  });

  it('undo chosen but not done (reverted false): the finish screen does not claim the changes were undone', async () => {
    const d = await suite.open({ info: UNINSTALL_INFO, clock: true, answers: { run_uninstall: [{ hold: true }] } });
    await d.press('Uninstall');
    await d.waitHeld('run_uninstall');
    await d.progress('prepare', 0.05);
    await d.progress('files', 0.6);
    await d.resolve('run_uninstall', KEPT, [['done', 1]]);
    await d.page.waitForFunction(() => document.querySelector('.percent').lastChild.textContent === '100%');
    assert.deepEqual((await d.taskRows()).map((r) => r.cls), ['task', 'task done'], 'the undo row is not ticked');
    await d.page.clock.runFor(500);
    await d.waitTitle('Molvex has been removed');
    const [text] = await ledes(d);
    assert.equal(text, 'Molvex is gone, but its changes could not be undone. Tweaks you applied are still in place.');
    assert.doesNotMatch(text, /has been undone/);
    await d.done();
  });

  it('a removal failure, then Back: the undo checkbox is ticked again', async () => {
    const d = await suite.open({ info: UNINSTALL_INFO, answers: { run_uninstall: [{ hold: true }] } });
    await d.page.locator('#body .check').click();
    assert.equal(await undoBox(d).isChecked(), false);
    await d.press('Uninstall');
    await d.waitHeld('run_uninstall');
    const message = '2 tweaks could not be undone, so Molvex was left installed. Open Molvex, go to Safety and use Undo everything to see why.';
    await d.reject('run_uninstall', message);
    await d.waitTitle('Uninstall stopped');
    assert.deepEqual(await ledes(d), [message]);
    assert.deepEqual(await d.footLabels(), ['Close', 'Back']);
    assert.deepEqual((await d.stepRows()).map((r) => r.cls), ['step-row done', 'step-row active', 'step-row'], 'the side list stays');
    await until(async () => (await d.subscriptions())[0].ended, 'the subscription to end');
    await d.page.click('#wc-close');
    assert.equal((await d.windowCalls('close')).length, 1, 'the close button works again');

    await d.press('Back');
    await d.waitTitle('Uninstall Molvex');
    assert.equal(await undoBox(d).isChecked(), true);
    assert.deepEqual((await d.stepRows()).map((r) => r.cls), ['step-row active', 'step-row', 'step-row']);
    await d.done();
  });
});

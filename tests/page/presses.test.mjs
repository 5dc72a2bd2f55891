// Every press acts once: a press begun on the screen before, or a held key never reaches a button
// of the screen that the first press drew; separate clicks each act.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.mjs';
import { button, outcome } from './press-screens.mjs';

describe('presses', () => {
  const suite = useBrowser(before, after);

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

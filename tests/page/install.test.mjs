// The install and update path up to Install: the options screen, Change, Next and Back.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { INSTALL_INFO, until, useBrowser } from './harness.mjs';

const FOLDER = 'C:\\Program Files\\Molvex';
const UPDATE_INFO = { ...INSTALL_INFO, existing: { dir: FOLDER, version: '1.1.0' } };

const bodyTexts = (d, selector) => d.page.$$eval(`#body ${selector}`, (els) => els.map((e) => e.textContent));

/** The checkbox states of the install options screen. */
const ticks = (d) => d.page.$$eval('#body .check input', (els) => els.map((e) => e.checked));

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
});

// Screenshots of every screen in both palettes (build/page-screenshots/).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { INSTALL_INFO, UNINSTALL_INFO, assertNoScrolling, useBrowser } from './harness.mjs';

const UPDATE_INFO = { ...INSTALL_INFO, existing: { dir: 'C:\\Program Files\\Molvex', version: '1.1.0' } };


describe('screenshots', () => {
  const suite = useBrowser(before, after);

  for (const theme of ['dark', 'light']) {
    it(`every install screen in the ${theme} palette`, async () => {
      const d = await suite.open({
        info: { ...INSTALL_INFO, theme, running: true },
        answers: { run_install: [{ hold: true }], launch_app: [{ error: 'Could not start Molvex: The system cannot find the file specified. (os error 2)' }] },
      });
      await assertNoScrolling(d, 'install options');
      await d.shot(`${theme}-01-install-options`);
      await d.page.locator('#body .check', { hasText: 'Open Molvex' }).click();
      await d.press('Next');
      await d.waitTitle('Pick a look');
      await assertNoScrolling(d, 'appearance');
      await d.shot(`${theme}-02-appearance`);
      await d.press('Install');
      await d.waitHeld('run_install');
      await d.progress('prepare', 0.02);
      await d.progress('extract', 0.35);
      await d.progress('shortcuts', 0.9);
      await assertNoScrolling(d, 'installing');
      await d.shot(`${theme}-03-installing`);
      await d.reject('run_install', 'Could not create the folder C:\\Program Files\\Molvex: Access is denied. (os error 5)');
      await d.waitTitle('Setup could not finish');
      await assertNoScrolling(d, 'install failure');
      await d.shot(`${theme}-04-install-failure`);
      await d.press('Back');
      await d.waitTitle('Pick a look');
      await d.press('Install');
      await d.waitHeld('run_install');
      await d.resolve('run_install', 'C:\\Program Files\\Molvex', [['done', 1]]);
      await d.waitTitle('Molvex is ready');
      await assertNoScrolling(d, 'install finish');
      await d.shot(`${theme}-05-install-finish`);
      await d.press('Open Molvex');
      await d.waitTitle('Molvex could not be opened');
      await assertNoScrolling(d, 'launch failure');
      await d.shot(`${theme}-06-launch-failure`);
      await d.done();
    });

    it(`the update screen and a boot failure in the ${theme} palette`, async () => {
      const d = await suite.open({ info: { ...UPDATE_INFO, theme } });
      await assertNoScrolling(d, 'update options');
      await d.shot(`${theme}-07-update-options`);
      await d.done();
      const f = await suite.open({ answers: { setup_info: [{ error: 'Could not read the uninstall entry: Access is denied. (os error 5)' }] } });
      await f.page.evaluate(async (t) => (await import('/js/theme.js')).applyTheme(t), theme);
      await assertNoScrolling(f, 'boot failure');
      await f.shot(`${theme}-08-boot-failure`);
      await f.done();
    });

    it(`every removal screen in the ${theme} palette`, async () => {
      const d = await suite.open({ info: { ...UNINSTALL_INFO, theme }, answers: { run_uninstall: [{ hold: true }] } });
      await assertNoScrolling(d, 'uninstall options');
      await d.shot(`${theme}-09-uninstall-options`);
      await d.press('Uninstall');
      await d.waitHeld('run_uninstall');
      await d.progress('prepare', 0.05);
      await d.progress('revert', 0.15);
      await assertNoScrolling(d, 'uninstalling');
      await d.shot(`${theme}-10-uninstalling`);
      await d.reject('run_uninstall', 'Undoing tweaks took too long. Open Molvex and use Safety > Undo everything, then run the uninstaller again.');
      await d.waitTitle('Uninstall stopped');
      await assertNoScrolling(d, 'uninstall failure');
      await d.shot(`${theme}-11-uninstall-failure`);
      await d.press('Back');
      await d.waitTitle('Uninstall Molvex');
      await d.press('Uninstall');
      await d.waitHeld('run_uninstall');
      await d.resolve('run_uninstall', { reverted: true, revertFailures: 0 }, [['files', 0.6], ['done', 1]]);
      await d.waitTitle('Molvex has been removed');
      await assertNoScrolling(d, 'removal finish');
      await d.shot(`${theme}-12-removal-finish`);
      await d.done();

      const k = await suite.open({ info: { ...UNINSTALL_INFO, theme }, answers: { run_uninstall: [{ value: { reverted: false, revertFailures: 0 } }] } });
      await k.page.locator('#body .check').click();
      await k.press('Uninstall');
      await k.waitTitle('Molvex has been removed');
      assert.equal(await k.text('#body .lede'), 'Molvex is gone. Tweaks you applied are still in place.');
      assert.deepEqual(await k.footLabels(), ['Close']);
      await assertNoScrolling(k, 'removal finish, changes kept');
      await k.shot(`${theme}-13-removal-finish-kept`);
      await k.done();
    });

    it(`the icon table in the ${theme} palette`, async () => {
      const d = await suite.open({ info: { ...INSTALL_INFO, theme } });
      await d.page.evaluate(async () => {
        const { svgIcon, ICON_NAMES } = await import('/js/icons.js');
        const { icon } = await import('/js/lib.js');
        const sheet = document.createElement('div');
        sheet.style.cssText = 'position:fixed;inset:0;z-index:100;background:var(--canvas);display:grid;grid-template-columns:repeat(9,1fr);gap:6px;padding:14px;font-size:10px;color:var(--text)';
        for (const name of ['mark', ...ICON_NAMES]) {
          const cell = document.createElement('div');
          cell.style.cssText = 'display:flex;flex-direction:column;align-items:center;gap:3px';
          const svg = name === 'mark' ? icon('mark') : svgIcon(name);
          svg.style.cssText = 'width:32px;height:32px';
          if (name === 'mark') svg.setAttribute('stroke-width', '6');
          cell.append(svg, name);
          sheet.appendChild(cell);
        }
        document.body.appendChild(sheet);
      });
      await d.shot(`${theme}-14-icons`);
      await d.done();
    });
  }
});

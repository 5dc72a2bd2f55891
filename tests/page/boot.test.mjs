// Boot: setup_info, the first screen, the theme and only then the window; the
// skeleton, the window buttons and the context menu.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { INSTALL_INFO, UNINSTALL_INFO, useBrowser } from './harness.mjs';

describe('boot', () => {
  const suite = useBrowser(before, after);

  for (const theme of ['dark', 'light']) {
    it(`install mode with the saved theme ${theme}`, async () => {
      const d = await suite.open({ info: { ...INSTALL_INFO, theme } });
      const [call] = await d.calls();
      assert.equal(call.cmd, 'setup_info');
      assert.equal(call.argsGiven, false);
      const [show] = await d.windowCalls('show');
      assert.equal(show.theme, theme, 'the window is shown in the saved theme');
      assert.match(show.bodyText, /Install Molvex/, 'the window is shown with its first screen drawn');
      assert.equal(await d.text('#version'), 'Version 1.2.0');
      assert.equal(await d.page.inputValue('#body input.input'), 'C:\\Program Files\\Molvex');
      await d.done();
    });

    it(`uninstall mode with the saved theme ${theme}`, async () => {
      const d = await suite.open({ info: { ...UNINSTALL_INFO, theme } });
      const [show] = await d.windowCalls('show');
      assert.equal(show.theme, theme);
      assert.match(show.bodyText, /Uninstall Molvex/);
      assert.deepEqual(await d.stepRows(), [
        { cls: 'step-row active', badge: '1', tick: false, label: 'Options' },
        { cls: 'step-row', badge: '2', tick: false, label: 'Remove' },
        { cls: 'step-row', badge: '3', tick: false, label: 'Finish' },
      ]);
      await d.done();
    });
  }

  it('an empty or missing saved theme gives dark; any mode other than "uninstall" installs', async () => {
    for (const info of [{ ...INSTALL_INFO, theme: '' }, { ...INSTALL_INFO, theme: undefined, mode: 'something' }]) {
      const d = await suite.open({ info, colorScheme: 'light' });
      assert.equal(await d.page.getAttribute('html', 'data-theme'), 'dark');
      assert.equal(await d.text('#body h1'), 'Install Molvex');
      await d.done();
    }
  });

  it('the window stays hidden until setup_info answers', async () => {
    const d = await suite.open({ answers: { setup_info: [{ hold: true }] }, waitForShow: false });
    await d.waitHeld('setup_info');
    assert.deepEqual(await d.windowCalls(), []);
    assert.equal(await d.page.locator('#body').innerHTML(), '');
    await d.resolve('setup_info', INSTALL_INFO);
    await d.page.waitForFunction(() => window.__test.windowCalls.some((c) => c.op === 'show'));
    await d.done();
  });

  it('a rejected setup_info shows a failure screen instead of a hidden window', async () => {
    const d = await suite.open({ answers: { setup_info: [{ error: 'Could not read the registry (os error 5)' }] } });
    assert.equal(await d.text('#body h1'), 'Setup could not start');
    assert.equal(await d.text('#body .lede'), 'Could not read the registry (os error 5)');
    assert.deepEqual(await d.footLabels(), ['Close']);
    await d.press('Close');
    assert.equal((await d.windowCalls('close')).length, 1);
    await d.done();
  });

  it('the skeleton: document, drag regions and window buttons', async () => {
    const d = await suite.open();
    const r = await d.page.evaluate(() => {
      const head = [...document.head.children].map((e) => [e.tagName, e.getAttribute('rel') || e.getAttribute('type') || e.getAttribute('name') || e.getAttribute('charset'), e.getAttribute('href') || e.getAttribute('src') || e.getAttribute('content')]);
      const preload = document.querySelector('link[rel=preload]');
      return {
        lang: document.documentElement.lang,
        title: document.title,
        head,
        preload: [preload.getAttribute('as'), preload.getAttribute('type'), preload.getAttribute('crossorigin')],
        inlineScripts: [...document.scripts].filter((s) => !s.src).length,
        bodyKids: [...document.body.children].map((e) => `${e.tagName}.${e.className}`),
        drag: [...document.querySelectorAll('[data-drag-region]')].map((e) => [e.tagName, e.className, e.getAttribute('data-drag-region')]),
        buttons: [...document.querySelectorAll('.wc')].map((b) => [b.id, b.className, b.getAttribute('aria-label'), b.querySelector('svg').getAttribute('viewBox'), b.querySelector('path').getAttribute('d')]),
        marks: [...document.querySelectorAll('svg.mark')].map((m) => [m.parentElement.className, m.getAttribute('viewBox'), m.getAttribute('aria-hidden'), m.querySelector('path').getAttribute('pathLength')]),
        ids: ['root', 'body', 'foot', 'steps', 'version'].map((id) => {
          const e = document.getElementById(id);
          return [e.tagName, e.className];
        }),
        sections: [document.querySelector('aside').className, document.querySelector('section').className, document.querySelector('.setup-word').textContent],
      };
    });
    assert.equal(r.lang, 'en');
    assert.equal(r.title, 'Molvex Setup');
    assert.deepEqual(r.head, [
      ['META', 'utf-8', null],
      ['META', 'viewport', 'width=device-width, initial-scale=1'],
      ['TITLE', null, null],
      ['LINK', 'preload', 'fonts/Geist-Variable.woff2'],
      ['LINK', 'stylesheet', 'css/app.css'],
      ['LINK', 'stylesheet', 'css/setup.css'],
      ['SCRIPT', 'module', 'js/setup.js'],
    ]);
    assert.deepEqual(r.preload, ['font', 'font/woff2', 'anonymous']);
    assert.equal(r.inlineScripts, 0);
    assert.deepEqual(r.bodyKids, ['HEADER.titlebar', 'DIV.setup']);
    assert.deepEqual(r.drag, [
      ['HEADER', 'titlebar', ''],
      ['DIV', 'titlebar-brand', ''],
      ['SPAN', '', ''],
      ['ASIDE', 'setup-side', ''],
    ]);
    assert.deepEqual(r.buttons, [
      ['wc-min', 'wc', 'Minimize', '0 0 10 10', 'M0.5 5.5h9'],
      ['wc-close', 'wc wc-close', 'Close', '0 0 10 10', 'M0.5 0.5l9 9M9.5 0.5l-9 9'],
    ]);
    assert.deepEqual(r.marks, [
      ['titlebar-brand', '0 0 64 64', 'true', null],
      ['setup-logo', '0 0 64 64', 'true', '100'],
    ]);
    assert.deepEqual(r.ids, [['DIV', 'setup'], ['DIV', 'setup-body'], ['DIV', 'setup-foot'], ['DIV', 'steps'], ['DIV', 'setup-version']]);
    assert.deepEqual(r.sections, ['setup-side', 'setup-main', 'Molvex']);
    await d.done();
  });

  it('the page runs under the security policy with the script hashes, breaking no rule', async () => {
    const d = await suite.open();
    const response = await d.page.request.get(d.page.url());
    const policy = response.headers()['content-security-policy'];
    assert.match(policy, /^default-src 'self'; script-src 'self'( 'sha256-[A-Za-z0-9+/]{43}=')(( 'sha256-[A-Za-z0-9+/]{43}='){3}); style-src/);
    assert.match(policy, /connect-src ipc: http:\/\/ipc\.localhost$/);
    const inline = await d.page.evaluate(() => {
      window.__inlineRan = false;
      const s = document.createElement('script');
      s.textContent = 'window.__inlineRan = true';
      document.body.appendChild(s);
      return window.__inlineRan;
    });
    assert.equal(inline, false, 'an inline script does not run');
    await d.page.evaluate(() => window.__test.violations.splice(0));
    const fonts = await d.page.evaluate(async () => {
      await document.fonts.ready;
      return [document.fonts.check("13px 'Geist'"), document.fonts.check("12px 'Geist Mono'"), [...document.fonts].map((f) => `${f.family}:${f.status}`)];
    });
    assert.deepEqual(fonts, [true, true, ["Geist:loaded", "Geist Mono:loaded"]]);
    await d.done();
  });

  it('the minimise button minimises in every state; the close button closes when idle', async () => {
    const d = await suite.open();
    await d.page.click('#wc-min');
    await d.page.click('#wc-close');
    assert.deepEqual((await d.windowCalls()).map((c) => c.op), ['show', 'minimize', 'close']);
    await d.done();
  });

  it('the context menu opens only over the path field', async () => {
    const d = await suite.open();
    const r = await d.page.evaluate(() => {
      const fire = (el) => {
        const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });
        el.dispatchEvent(e);
        return e.defaultPrevented;
      };
      return {
        input: fire(document.querySelector('#body input.input')),
        checkbox: fire(document.querySelector('#body .check input')),
        label: fire(document.querySelector('#body .check span')),
        body: fire(document.body),
        title: fire(document.querySelector('.titlebar')),
        button: fire(document.querySelector('#foot button')),
      };
    });
    assert.deepEqual(r, { input: false, checkbox: false, label: true, body: true, title: true, button: true });
    await d.done();
  });
});

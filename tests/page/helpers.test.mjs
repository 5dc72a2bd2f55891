// The page helpers of js/lib.js and the icon module, exercised inside the served page.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { until, useBrowser } from './harness.mjs';

describe('page helpers', () => {
  const suite = useBrowser(before, after);
  let d;
  before(async () => {
    d = await suite.open();
  });

  const inPage = (fn, arg) => d.page.evaluate(fn, arg);

  it('h: "tag.class.class" gives the tag and the classes', async () => {
    const r = await inPage(async () => {
      const { h } = await import('/js/lib.js');
      const a = h('div.result-mark.warn');
      const b = h('.only-class');
      const c = h('span');
      return [a.tagName, a.className, b.tagName, b.className, c.tagName, c.hasAttribute('class')];
    });
    assert.deepEqual(r, ['DIV', 'result-mark warn', 'DIV', 'only-class', 'SPAN', false]);
  });

  it('h: a text, a node or a list in the place of props is the first child; null is ignored', async () => {
    const r = await inPage(async () => {
      const { h } = await import('/js/lib.js');
      const text = h('p', 'first', 'second');
      const none = h('p', null, 'a', 'b');
      const node = h('p', h('b', 'x'), 'y');
      const list = h('p', ['l1', 'l2'], 'l3');
      const num = h('p', 0);
      return [text.textContent, text.childNodes.length, none.textContent, node.innerHTML, list.textContent, num.textContent];
    });
    assert.deepEqual(r, ['firstsecond', 2, 'ab', '<b>x</b>y', 'l1l2l3', '0']);
  });

  it('h: class appends after a space, also an empty one', async () => {
    const r = await inPage(async () => {
      const { h } = await import('/js/lib.js');
      return [
        h('div.step-row', { class: 'done' }).className,
        h('div.step-row', { class: '' }).getAttribute('class'),
        h('div', { class: 'alone' }).className,
      ];
    });
    assert.deepEqual(r, ['step-row done', 'step-row ', 'alone']);
  });

  it('h: checked false is skipped, checked true sets the property', async () => {
    const r = await inPage(async () => {
      const { h } = await import('/js/lib.js');
      const off = h('input', { type: 'checkbox', checked: false });
      const on = h('input', { type: 'checkbox', checked: true });
      return [off.checked, off.hasAttribute('checked'), on.checked, on.hasAttribute('checked'), on.getAttribute('type')];
    });
    assert.deepEqual(r, [false, false, true, false, 'checkbox']);
  });

  it('h: a text value for a property key becomes an attribute; other keys become attributes', async () => {
    const r = await inPage(async () => {
      const { h } = await import('/js/lib.js');
      const input = h('input', { value: 'C:\\Molvex', spellcheck: 'false', 'aria-label': 'Path', 'data-x': 5, hidden: true });
      return [
        input.getAttribute('value'),
        input.value,
        input.getAttribute('spellcheck'),
        input.getAttribute('aria-label'),
        input.getAttribute('data-x'),
        input.hidden,
      ];
    });
    assert.deepEqual(r, ['C:\\Molvex', 'C:\\Molvex', 'false', 'Path', '5', true]);
  });

  it('h: true for an attribute gives an empty value; non-text values for properties set them', async () => {
    const r = await inPage(async () => {
      const { h } = await import('/js/lib.js');
      const a = h('div', { 'data-drag-region': true, tabIndex: 0 });
      return [a.getAttribute('data-drag-region'), a.tabIndex];
    });
    assert.deepEqual(r, ['', 0]);
  });

  it('h: on* functions listen, style objects are copied, ref runs before children', async () => {
    const r = await inPage(async () => {
      const { h } = await import('/js/lib.js');
      let clicks = 0;
      let childrenAtRef = -1;
      const el = h(
        'button',
        { onclick: () => clicks++, style: { marginTop: '26px' }, ref: (e) => (childrenAtRef = e.childNodes.length) },
        'x',
      );
      el.click();
      el.click();
      return [clicks, el.style.marginTop, childrenAtRef, el.hasAttribute('onclick')];
    });
    assert.deepEqual(r, [2, '26px', 0, false]);
  });

  it('h: children flatten to any depth; null, missing and false are skipped; 0 and true are text', async () => {
    const r = await inPage(async () => {
      const { h } = await import('/js/lib.js');
      const el = h('div', {}, ['a', ['b', ['c', [null, undefined, false, 0]]]], true, 'd');
      return [el.textContent, el.childNodes.length];
    });
    assert.deepEqual(r, ['abc0trued', 6]);
  });

  it('h: markup in a text child is shown as characters, never parsed', async () => {
    const r = await inPage(async () => {
      const { h } = await import('/js/lib.js');
      const el = h('p', '<img src=x onerror=alert(1)><b>bold</b>');
      return [el.children.length, el.textContent];
    });
    assert.deepEqual(r, [0, '<img src=x onerror=alert(1)><b>bold</b>']);
  });

  it('swap: replaces the children, flattening one level, and restarts the entrance', async () => {
    const r = await inPage(async () => {
      const { h, swap } = await import('/js/lib.js');
      const host = h('div');
      document.body.appendChild(host);
      const a = h('div', 'a');
      swap(host, [a, h('div', 'b')], 'text');
      const first = [host.childNodes.length, host.textContent, a.classList.contains('modal-step')];
      await Promise.all(a.getAnimations().map((x) => x.finished));
      const settled = a.getAnimations().map((x) => x.playState);
      swap(host, a);
      const again = a.getAnimations().map((x) => [x.animationName, x.playState]);
      host.remove();
      return { first, settled, again };
    });
    assert.deepEqual(r.first, [3, 'abtext', true]);
    assert.deepEqual(r.settled, ['finished']);
    assert.deepEqual(r.again, [['rise-sm', 'running']]);
  });

  it('errorText: one sentence for every rejection', async () => {
    const r = await inPage(async () => {
      const { errorText } = await import('/js/lib.js');
      return [
        errorText(''),
        errorText(undefined),
        errorText(null),
        errorText(0),
        errorText(false),
        errorText('Could not create the folder: Access is denied. (os error 5)'),
        errorText({ message: '' }),
        errorText({}),
        errorText(new Error('boom')),
        errorText(42),
      ];
    });
    assert.deepEqual(r, [
      'Something went wrong.',
      'Something went wrong.',
      'Something went wrong.',
      'Something went wrong.',
      'Something went wrong.',
      'Could not create the folder: Access is denied. (os error 5)',
      'Something went wrong.',
      'Something went wrong.',
      'boom',
      'Something went wrong.',
    ]);
  });

  it('sleep fulfils with no value', async () => {
    const r = await inPage(async () => {
      const { sleep } = await import('/js/lib.js');
      const v = await sleep(1);
      return v === undefined;
    });
    assert.equal(r, true);
  });

  it('invoke and listen pass their arguments through to the bridge unchanged', async () => {
    const calls = await d.calls('setup_info');
    assert.equal(calls.length, 1);
    assert.equal(calls[0].argsGiven, false, 'setup_info is called without an argument object');
    const r = await inPage(async () => {
      const { invoke } = await import('/js/lib.js');
      const args = { current: 'D:\\Games' };
      await invoke('pick_folder', args).catch((e) => e);
      return window.__test.calls.at(-1);
    });
    assert.deepEqual(r.args, { current: 'D:\\Games' });
  });

  it('svgIcon: the table holds the 51 names in order', async () => {
    const names = await inPage(async () => (await import('/js/icons.js')).ICON_NAMES);
    assert.deepEqual(names, [
      'dashboard', 'cpu', 'gamepad', 'shield', 'user', 'zap', 'gauge', 'monitor', 'layers', 'mouse', 'keyboard',
      'trash', 'refresh', 'battery', 'target', 'activity', 'record', 'memory', 'maximize', 'blend', 'antenna', 'wifi',
      'sun', 'flame', 'bulb', 'sync', 'chevronsUp', 'droplet', 'film', 'grid', 'leaf', 'eye', 'cloud', 'dots', 'disk',
      'undo', 'clock', 'logout', 'arrowRight', 'chevronRight', 'check', 'x', 'alert', 'info', 'power', 'external',
      'key', 'mail', 'lock', 'windows', 'contrast',
    ]);
  });

  it('svgIcon: every icon keeps the format', async () => {
    const r = await inPage(async () => {
      const { svgIcon, ICON_NAMES } = await import('/js/icons.js');
      return ICON_NAMES.map((name) => {
        const svg = svgIcon(name);
        const shapes = [...svg.children];
        return {
          name,
          ns: svg.namespaceURI,
          viewBox: svg.getAttribute('viewBox'),
          hidden: svg.getAttribute('aria-hidden'),
          stroke: [svg.getAttribute('fill'), svg.getAttribute('stroke'), svg.getAttribute('stroke-width'), svg.getAttribute('stroke-linecap'), svg.getAttribute('stroke-linejoin')],
          tags: [...new Set(Array.from(svg.querySelectorAll('*'), (e) => e.tagName))],
          filled: shapes.some((s) => s.getAttribute('fill') && s.getAttribute('fill') !== 'none'),
          shapes: shapes.length,
          pathLength: shapes.map((s) => s.getAttribute('pathLength')),
        };
      });
    });
    for (const icon of r) {
      assert.equal(icon.ns, 'http://www.w3.org/2000/svg', icon.name);
      assert.equal(icon.viewBox, '0 0 24 24', icon.name);
      assert.equal(icon.hidden, 'true', icon.name);
      assert.deepEqual(icon.stroke, ['none', 'currentColor', '1.6', 'round', 'round'], icon.name);
      assert.ok(icon.shapes > 0, icon.name);
      for (const tag of icon.tags) assert.ok(['path', 'rect', 'circle'].includes(tag), `${icon.name}: ${tag}`);
      assert.equal(icon.filled, icon.name === 'contrast', icon.name);
    }
    const byName = Object.fromEntries(r.map((i) => [i.name, i]));
    assert.deepEqual(byName.check.pathLength, ['20']);
    assert.deepEqual(byName.x.pathLength, ['20']);
    assert.deepEqual(byName.alert.pathLength, ['20', '20']);
  });

  it('svgIcon: the drawings the installer shows', async () => {
    const r = await inPage(async () => {
      const { svgIcon } = await import('/js/icons.js');
      return Object.fromEntries(['check', 'arrowRight', 'info', 'alert', 'dashboard'].map((n) => [n, svgIcon(n).innerHTML]));
    });
    assert.equal(r.check, '<path pathLength="20" d="M5 12.5l4.5 4.5L19 7"></path>');
    assert.equal(r.arrowRight, '<path d="M5 12h14M13 6l6 6-6 6"></path>');
    assert.equal(r.info, '<circle cx="12" cy="12" r="9"></circle><path d="M12 11v5.5M12 7.5h.01"></path>');
    assert.equal(r.alert, '<path pathLength="20" d="M12 3.5l9.5 16.5h-19L12 3.5z"></path><path pathLength="20" d="M12 10v4.5M12 17.5h.01"></path>');
    assert.equal(
      r.dashboard,
      '<rect x="3" y="3" width="7.5" height="9" rx="2"></rect><rect x="13.5" y="3" width="7.5" height="5.5" rx="2"></rect>' +
        '<rect x="13.5" y="11.5" width="7.5" height="9.5" rx="2"></rect><rect x="3" y="15" width="7.5" height="6" rx="2"></rect>',
    );
  });

  it('svgIcon: an unknown name draws the dashboard; classes; fresh elements', async () => {
    const r = await inPage(async () => {
      const { svgIcon } = await import('/js/icons.js');
      const unknown = svgIcon('no-such-icon');
      const proto = svgIcon('constructor');
      const a = svgIcon('check');
      const b = svgIcon('check');
      const host = document.createElement('div');
      host.appendChild(a);
      return {
        unknown: unknown.innerHTML === svgIcon('dashboard').innerHTML,
        proto: proto.innerHTML === svgIcon('dashboard').innerHTML,
        plain: svgIcon('info').getAttribute('class'),
        extra: svgIcon('info', 'big red').getAttribute('class'),
        distinct: a !== b,
        bDetached: !b.isConnected,
        aPlaced: a.parentNode === host,
      };
    });
    assert.deepEqual(r, { unknown: true, proto: true, plain: 'ico ', extra: 'ico big red', distinct: true, bDetached: true, aPlaced: true });
  });

  it('icon: "mark" is the product mark with its path length, whatever the class', async () => {
    const r = await inPage(async () => {
      const { icon } = await import('/js/lib.js');
      const mark = icon('mark', 'extra');
      const path = mark.querySelector('path');
      return {
        cls: mark.getAttribute('class'),
        viewBox: mark.getAttribute('viewBox'),
        hidden: mark.getAttribute('aria-hidden'),
        paths: mark.children.length,
        pathLength: path.getAttribute('pathLength'),
        closed: /z/i.test(path.getAttribute('d')),
        other: icon('check', 'x').getAttribute('class'),
      };
    });
    assert.equal(r.cls, 'mark');
    assert.equal(r.viewBox, '0 0 64 64');
    assert.equal(r.hidden, 'true');
    assert.equal(r.paths, 1);
    assert.equal(r.pathLength, '100');
    assert.equal(r.closed, false, 'the mark is an open path');
    assert.equal(r.other, 'ico x');
  });

  it('the pointer listener sets --mx and --my on a card', async () => {
    const r = await inPage(async () => {
      const card = document.createElement('div');
      card.className = 'card';
      card.style.cssText = 'position:fixed;left:100px;top:50px;width:100px;height:100px';
      const inner = document.createElement('span');
      card.appendChild(inner);
      document.body.appendChild(card);
      inner.dispatchEvent(new PointerEvent('pointermove', { bubbles: true, clientX: 130, clientY: 70 }));
      const out = [card.style.getPropertyValue('--mx'), card.style.getPropertyValue('--my')];
      card.remove();
      return out;
    });
    assert.deepEqual(r, ['30px', '20px']);
  });

  it('the application helpers format and build as described', async () => {
    const r = await inPage(async () => {
      const lib = await import('/js/lib.js');
      const list = lib.stagger(lib.h('div', lib.h('i'), lib.h('i')));
      const btn = lib.h('button');
      lib.setLoading(btn, true);
      const loading = [btn.hasAttribute('data-loading'), btn.disabled];
      lib.setLoading(btn, false);
      const seg = lib.segmented([['a', 'A'], ['b', 'B']], 'a', () => {}, { block: true });
      return {
        bytes: [lib.fmtBytes(0), lib.fmtBytes(undefined), lib.fmtBytes(5133824), lib.fmtBytes(52428800), lib.fmtBytes(2147483648)],
        stagger: [list.className, [...list.children].map((c) => c.style.getPropertyValue('--i'))],
        loading,
        loaded: [btn.hasAttribute('data-loading'), btn.disabled],
        when: [lib.fmtWhen('not a date'), lib.fmtWhen(Date.now() / 1000), lib.fmtWhen(Date.now() / 1000 - 60), lib.fmtWhen(Date.now() / 1000 - 300)],
        date: [lib.fmtDate('2024-03-05T12:00:00'), lib.fmtDate('nope')],
        seg: [seg.el.className, seg.el.getAttribute('role'), [...seg.el.querySelectorAll('button')].map((b) => b.getAttribute('role'))],
      };
    });
    assert.deepEqual(r.bytes, ['0 MB', '0 MB', '4.9 MB', '50 MB', '2.0 GB']);
    assert.deepEqual(r.stagger, ['stagger', ['0', '1']]);
    assert.deepEqual(r.loading, [true, true]);
    assert.deepEqual(r.loaded, [false, false]);
    assert.deepEqual(r.when, ['', 'Just now', '1 minute ago', '5 minutes ago']);
    assert.deepEqual(r.date, ['5 March 2024', '']);
    assert.deepEqual(r.seg, ['segmented block', 'tablist', ['tab', 'tab']]);
  });

  it('ran without page errors', () => d.done());
});

describe('page without the shell bridge', () => {
  const suite = useBrowser(before, after);

  it('fails while js/lib.js runs, so the wizard never boots', async () => {
    const d = await suite.open({ noBridge: true });
    await d.page.waitForFunction(() => document.readyState === 'complete');
    await until(() => d.errors.length > 0);
    assert.ok(d.errors.some((e) => /TypeError/.test(e)), d.errors.join('\n'));
    assert.equal(await d.page.locator('#body').innerHTML(), '');
    assert.equal(await d.page.locator('#steps').innerHTML(), '');
    assert.equal(await d.page.evaluate(() => document.documentElement.hasAttribute('data-theme')), false);
    await d.close();
  });
});

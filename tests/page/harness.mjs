// Test harness for the wizard page: a loopback server for installer/ui with the
// page's security policy, Debian's chromium through playwright-core, and a test
// double of the shell bridge that records calls and plays scripted answers.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const UI_DIR = join(ROOT, 'installer', 'ui');
export const POLICY_FILE = join(ROOT, 'installer', 'config', 'content-security-policy.txt');
export const SHOTS_DIR = join(ROOT, 'build', 'page-screenshots');
export const CHROMIUM = '/usr/bin/chromium';

/** Where the native build takes the two fonts from (they are not kept in installer/ui). */
export const FONT_FILES = {
  '/fonts/Geist-Variable.woff2': join(ROOT, 'node_modules', 'geist', 'dist', 'fonts', 'geist-sans', 'Geist-Variable.woff2'),
  '/fonts/GeistMono-Variable.woff2': join(ROOT, 'node_modules', 'geist', 'dist', 'fonts', 'geist-mono', 'GeistMono-Variable.woff2'),
};

/** The build's order of the script hash list, one page key a line. */
export const HASH_ORDER_FILE = join(ROOT, 'installer', 'config', 'script-hash-order.txt');

/** What the page suites need and this machine lacks, or null. */
function missingPrerequisite() {
  if (!existsSync(CHROMIUM)) return `${CHROMIUM} is missing (bash scripts/setup-deps.sh installs it)`;
  if (!Object.values(FONT_FILES).every(existsSync)) return 'the geist fonts are missing (npm ci)';
  return null;
}

/** The scripts whose hashes the shell adds to script-src, in the build's order. */
export function hashedScripts() {
  return readFileSync(HASH_ORDER_FILE, 'utf8')
    .split('\n')
    .map((line) => line.trim())
    .filter(Boolean)
    .map((key) => key.replace(/^\//, ''));
}

export function scriptHashes() {
  return hashedScripts().map(
    (file) => `'sha256-${createHash('sha256').update(readFileSync(join(UI_DIR, file))).digest('base64')}'`,
  );
}

/** The policy text with the script hashes added to script-src, as the shell sends it. */
export function policyHeader() {
  const hashes = scriptHashes().join(' ');
  return readFileSync(POLICY_FILE, 'utf8')
    .trim()
    .split(';')
    .map((d) => d.trim())
    .filter(Boolean)
    .map((d) => (d.split(/\s+/)[0] === 'script-src' ? `${d} ${hashes}` : d))
    .join('; ');
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

function isFile(p) {
  try {
    return statSync(p).isFile();
  } catch {
    return false;
  }
}

// The shell's look-up: the path, then with ".html", then as a folder's index.html,
// then index.html. Fonts come from the geist package.
function lookup(path) {
  if (FONT_FILES[path]) return FONT_FILES[path];
  for (const candidate of [path, `${path}.html`, `${path}/index.html`, '/index.html']) {
    const full = normalize(join(UI_DIR, candidate));
    if (full.startsWith(UI_DIR + sep) && isFile(full)) return full;
  }
  return null;
}

/** Serves the page the way the shell serves its page-file table. */
export function startServer() {
  const server = createServer((req, res) => {
    let path = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/\/+$/, '');
    if (path === '') path = '/index.html';
    const file = lookup(path);
    if (!file) {
      res.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' };
    if (file.endsWith('.html')) headers['Content-Security-Policy'] = policyHeader();
    res.writeHead(200, headers).end(readFileSync(file));
  });
  return new Promise((done) => {
    server.listen(0, '127.0.0.1', () => done({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

/** Debian's chromium; playwright gives it a fresh temporary profile folder. */
export async function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

/** The answers of a fresh installation, as setup_info gives them. */
export const INSTALL_INFO = {
  mode: 'install',
  version: '1.2.0',
  defaultDir: 'C:\\Program Files\\Molvex',
  existing: null,
  running: false,
  sizeMb: 4.9,
  theme: 'dark',
};

export const UNINSTALL_INFO = { ...INSTALL_INFO, mode: 'uninstall', existing: { dir: 'C:\\Program Files\\Molvex', version: '1.1.0' } };

// The bridge double, run in the page before any page script. `config.answers` maps a
// command to a list of scripted answers used in turn (the last one repeats):
//   { value } fulfils, { error } rejects, { hold: true } waits for the test,
//   { delay: ms, ... } settles after ms; { events: [[step, progress], ...] } are sent
//   as setup-progress events before the answer settles.
// `config.listenError` makes the subscription reject with that value.
function bridgeDouble(config) {
  const calls = [];
  const windowCalls = [];
  const held = [];
  const handlers = new Map();
  const subscriptions = [];
  const violations = [];
  let nextId = 1;
  let seq = 0;

  // Spies on the theme reveal: view transitions started and scripted animations.
  const transitions = [];
  const animations = [];
  const startViewTransition = Document.prototype.startViewTransition;
  if (startViewTransition) {
    Document.prototype.startViewTransition = function (...args) {
      transitions.push({ seq: seq++ });
      return startViewTransition.apply(this, args);
    };
  }
  const animate = Element.prototype.animate;
  Element.prototype.animate = function (keyframes, options) {
    animations.push({ keyframes: JSON.parse(JSON.stringify(keyframes)), options: JSON.parse(JSON.stringify(options ?? null)) });
    return animate.call(this, keyframes, options);
  };

  document.addEventListener('securitypolicyviolation', (e) => {
    violations.push({ directive: e.effectiveDirective, blocked: e.blockedURI });
  });

  const emit = (event, payload) => {
    for (const handler of [...(handlers.get(event) || [])]) handler({ event, id: nextId++, payload });
  };
  const progress = (step, value) => emit('setup-progress', { step, progress: value });

  const answersFor = (cmd) => (config.answers && config.answers[cmd]) || [];
  const used = {};

  function settle(answer, resolveFn, rejectFn) {
    for (const [step, value] of answer.events || []) progress(step, value);
    if ('error' in answer) rejectFn(answer.error);
    else resolveFn(answer.value === undefined ? null : answer.value);
  }

  window.__shellHost = {
    invoke(cmd, args) {
      calls.push({ seq: seq++, cmd, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)), argsGiven: args !== undefined });
      const list = answersFor(cmd);
      const i = used[cmd] || 0;
      used[cmd] = i + 1;
      const answer = list.length ? list[Math.min(i, list.length - 1)] : { error: `Command ${cmd} not found` };
      return new Promise((resolveFn, rejectFn) => {
        if (answer.hold) held.push({ cmd, resolve: resolveFn, reject: rejectFn });
        else if (answer.delay) setTimeout(() => settle(answer, resolveFn, rejectFn), answer.delay);
        else Promise.resolve().then(() => settle(answer, resolveFn, rejectFn));
      });
    },
    listen(event, handler) {
      const record = { seq: seq++, event, active: false, ended: false };
      subscriptions.push(record);
      if (config.listenError !== undefined) return Promise.reject(config.listenError);
      return Promise.resolve().then(() => {
        if (!handlers.has(event)) handlers.set(event, new Set());
        handlers.get(event).add(handler);
        record.active = true;
        return () => {
          handlers.get(event).delete(handler);
          record.active = false;
          record.ended = true;
          record.endSeq = seq++;
          record.titleAtEnd = document.querySelector('#body h1')?.textContent ?? null;
        };
      });
    },
    currentWindow() {
      const op = (name) => () => {
        const body = document.getElementById('body');
        windowCalls.push({
          seq: seq++,
          op: name,
          bodyText: body ? body.textContent : '',
          theme: document.documentElement.getAttribute('data-theme'),
        });
        return Promise.resolve();
      };
      return { label: 'main', minimize: op('minimize'), close: op('close'), show: op('show') };
    },
  };

  window.__test = {
    calls,
    windowCalls,
    subscriptions,
    violations,
    transitions,
    animations,
    emit,
    progress,
    listeners: (event) => (handlers.get(event) || new Set()).size,
    held: () => held.map((x) => x.cmd),
    resolve(cmd, value, events = []) {
      const i = held.findIndex((x) => x.cmd === cmd);
      if (i < 0) throw new Error(`no held call of ${cmd}`);
      const [entry] = held.splice(i, 1);
      settle({ value, events }, entry.resolve, entry.reject);
    },
    reject(cmd, error) {
      const i = held.findIndex((x) => x.cmd === cmd);
      if (i < 0) throw new Error(`no held call of ${cmd}`);
      const [entry] = held.splice(i, 1);
      entry.reject(error);
    },
  };
}

/** Polls a condition in the test process until it holds (10 s at most). */
export async function until(condition, what = 'condition') {
  for (let i = 0; i < 200; i++) {
    if (await condition()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`timed out waiting for ${what}`);
}

/**
 * Nothing scrolls: no box of the page is scrolled, and none moves when a script asks it to
 * scroll to its far end (the text field scrolls its own text and is passed over). The page
 * itself is exactly the window.
 */
export async function assertNoScrolling(d, what) {
  const r = await d.page.evaluate(() => {
    const name = (e) => e.tagName.toLowerCase() + (e.id ? `#${e.id}` : '') + [...e.classList].map((c) => `.${c}`).join('');
    const boxes = [document.scrollingElement, ...document.querySelectorAll('body *:not(input)')];
    const moved = [];
    for (const box of boxes) {
      const at = [box.scrollLeft, box.scrollTop];
      box.scrollTo(1e6, 1e6);
      const pushed = [box.scrollLeft, box.scrollTop];
      box.scrollTo(...at);
      if (at.some(Boolean) || pushed.some(Boolean)) moved.push(`${name(box)} at ${at} scrolls to ${pushed}`);
    }
    const doc = document.scrollingElement;
    return [moved, doc.scrollWidth, doc.scrollHeight];
  });
  assert.deepEqual(r, [[], 780, 520], what);
}

const CLOCK_START = Date.parse('2026-01-01T10:00:00Z');

// The double goes into every document of a page; each open hands it that open's configuration
// in the address's fragment, which it then removes, and null there leaves the page without it.
const BRIDGE_SCRIPT = `(() => {
  const fragment = location.hash.slice(1);
  if (!fragment) return;
  history.replaceState(null, '', location.pathname);
  const config = JSON.parse(decodeURIComponent(fragment));
  if (config) (${bridgeDouble})(config);
})();`;

/**
 * Registers hooks that start the server and the browser for the enclosing suite
 * and close both afterwards. Returns { open(options) } for the suite's tests.
 * A page whose test closed it serves the suite's next open: a fresh context costs more
 * than the page load itself.
 */
export function useBrowser(before, after) {
  let server;
  let url;
  let browser;
  const opened = [];
  const idle = [];
  before(async () => {
    // A suite that cannot run fails: a machine without the browser must not pass as green.
    const missing = missingPrerequisite();
    if (missing) throw new Error(`the page tests cannot run: ${missing}`);
    ({ server, url } = await startServer());
    browser = await launchBrowser();
  });
  after(async () => {
    await Promise.all(opened.map((d) => d.context.close().catch(() => {})));
    if (browser) await browser.close();
    if (server) server.close();
  });
  return {
    async open(options = {}) {
      // A fake clock stays installed for the page's life, so such a page is not handed on.
      const reused = options.clock ? undefined : idle.pop();
      const driver = await openPage(browser, url, options, reused);
      if (!reused) opened.push(driver);
      if (!options.clock) driver.release = (page) => idle.push(page);
      return driver;
    },
  };
}

let opens = 0;

/**
 * Opens the page, in a fresh browser context or in the given page of an earlier open.
 * options: info (setup_info answer), answers (more scripted answers), listenError,
 * reducedMotion ('reduce' | 'no-preference'), colorScheme ('dark' | 'light'),
 * clock (true: install fake timers before the page loads), noBridge, waitForShow
 * (false: return before the window is shown).
 */
export async function openPage(browser, url, options = {}, reuse = undefined) {
  let page = reuse;
  if (!page) {
    const context = await browser.newContext({ viewport: { width: 780, height: 520 } });
    page = await context.newPage();
    await page.addInitScript(BRIDGE_SCRIPT);
  }
  await page.emulateMedia({ reducedMotion: options.reducedMotion || 'no-preference', colorScheme: options.colorScheme || 'dark' });
  const errors = [];
  const onError = (e) => errors.push(String(e));
  page.on('pageerror', onError);
  if (options.clock) await page.clock.install({ time: CLOCK_START });
  const answers = { setup_info: [{ value: options.info || INSTALL_INFO }], ...(options.answers || {}) };
  const config = options.noBridge ? null : { answers, listenError: options.listenError };
  // A new query each time, so that the address differs from the last one and the page loads anew.
  await page.goto(`${url}?open=${++opens}#${encodeURIComponent(JSON.stringify(config))}`);
  if (!options.noBridge && options.waitForShow !== false) {
    await page.waitForFunction(() => window.__test.windowCalls.some((c) => c.op === 'show'));
  }
  // From here on fake time moves only when the test runs it forward.
  if (options.clock) await page.clock.pauseAt(CLOCK_START + 60_000);
  return new PageDriver(page, errors, onError);
}

export class PageDriver {
  constructor(page, errors, onError) {
    this.page = page;
    this.errors = errors;
    this.onError = onError;
    this.context = page.context();
    this.release = null;
  }

  calls(cmd) {
    return this.page.evaluate((c) => window.__test.calls.filter((x) => !c || x.cmd === c), cmd);
  }

  windowCalls(op) {
    return this.page.evaluate((o) => window.__test.windowCalls.filter((x) => !o || x.op === o), op);
  }

  subscriptions() {
    return this.page.evaluate(() => window.__test.subscriptions);
  }

  progress(step, value) {
    return this.page.evaluate(([s, v]) => window.__test.progress(s, v), [step, value]);
  }

  resolve(cmd, value, events) {
    return this.page.evaluate(([c, v, e]) => window.__test.resolve(c, v, e), [cmd, value, events]);
  }

  reject(cmd, error) {
    return this.page.evaluate(([c, e]) => window.__test.reject(c, e), [cmd, error]);
  }

  /** Waits until a call of cmd is held by the double. */
  waitHeld(cmd) {
    return this.page.waitForFunction((c) => window.__test.held().includes(c), cmd);
  }

  text(selector) {
    return this.page.locator(selector).innerText();
  }

  /** Waits until the body's h1 reads `title`. */
  waitTitle(title) {
    return this.page.waitForFunction((t) => document.querySelector('#body h1')?.textContent === t, title);
  }

  async press(label) {
    await this.page.locator('button', { hasText: new RegExp(`^\\s*${label}\\s*$`) }).click();
  }

  footLabels() {
    return this.page.$$eval('#foot > *', (els) => els.map((e) => e.textContent.trim()));
  }

  stepRows() {
    return this.page.$$eval('#steps .step-row', (rows) =>
      rows.map((r) => ({ cls: r.className, badge: r.querySelector('.n').textContent, tick: !!r.querySelector('.n svg'), label: r.lastChild.textContent })),
    );
  }

  taskRows() {
    return this.page.$$eval('#body .task', (rows) => rows.map((r) => ({ cls: r.className, text: r.lastChild.textContent })));
  }

  /** Waits for every finite animation on the page to end. */
  settle() {
    return this.page.evaluate(async () => {
      await new Promise((r) => requestAnimationFrame(() => r()));
      const finite = document.getAnimations().filter((a) => a.effect && a.effect.getComputedTiming().iterations !== Infinity);
      await Promise.all(finite.map((a) => a.finished.catch(() => {})));
    });
  }

  /** Writes a screenshot of the whole window to build/page-screenshots/<name>.png. */
  async shot(name) {
    mkdirSync(SHOTS_DIR, { recursive: true });
    await this.settle();
    await this.page.screenshot({ path: join(SHOTS_DIR, `${name}.png`) });
  }

  /** Ends the test's use of the page: the suite's next open reuses it, or its context closes. */
  async close() {
    this.page.off('pageerror', this.onError);
    if (!this.release) return this.context.close();
    // The pointer rests where a fresh page has it, over no control of the next document.
    await this.page.mouse.move(0, 0);
    this.release(this.page);
  }

  /** Closes the page after checking that it raised no error and broke no policy rule. */
  async done() {
    const violations = await this.page.evaluate(() => window.__test.violations);
    await this.close();
    if (this.errors.length) throw new Error(`page errors:\n${this.errors.join('\n')}`);
    if (violations.length) throw new Error(`policy violations: ${JSON.stringify(violations)}`);
  }
}

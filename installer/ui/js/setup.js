// The setup wizard: boot, the install and update path, the removal path, progress,
// finish and failure screens.
import { h, icon, invoke, listen, appWindow, swap, sleep, errorText } from './lib.js';
import { applyTheme, themePicker } from './theme.js';

const body = document.getElementById('body');
const foot = document.getElementById('foot');
const steps = document.getElementById('steps');
const version = document.getElementById('version');

const INSTALL_STEPS = ['Location', 'Appearance', 'Install', 'Finish'];
const REMOVAL_STEPS = ['Options', 'Remove', 'Finish'];

const INSTALL_TASKS = [
  ['extract', 'Copying Molvex'],
  ['shortcuts', 'Creating shortcuts'],
  ['register', 'Registering with Windows'],
];
const REVERT_TASK = ['revert', 'Undoing Molvex changes'];
const FILES_TASK = ['files', 'Removing files and shortcuts'];

const AUTO_OPEN_MS = 1400;
const CLOSE_AFTER_LAUNCH_MS = 300;
const FINISH_PAUSE_MS = 500;

let busy = false;
let info;
const choice = { dir: '', desktop: true, launch: true, theme: 'dark' };

const closeWindow = () => appWindow.close();

function setSteps(labels, active) {
  steps.replaceChildren(
    ...labels.map((label, i) =>
      h(
        'div.step-row',
        { class: i < active ? 'done' : i === active ? 'active' : null },
        h('span.n', i < active ? icon('check') : i + 1),
        h('span', label),
      ),
    ),
  );
}

function checkbox(label, hint, checked) {
  const input = h('input', { type: 'checkbox', checked });
  const el = h('label.check', input, h('span.box', icon('check')), h('span', label, hint && h('small', hint)));
  return { el, input };
}

// A pointer press acts at most once. The later clicks of a double-click belong to the press
// that its first click began, so once a button has acted on that press they reach nothing: the
// second click cannot press the button that the first one drew in the same place. A click from
// the keyboard (detail 0) acts each time, and a held key does not repeat it.
let pressSpent = false;

function button(cls, label, onclick, ico) {
  const press = (e) => {
    if (e.detail > 0) {
      if (pressSpent) return;
      pressSpent = true;
    }
    onclick();
  };
  return h('button.btn', { type: 'button', class: cls, onclick: press }, label, ico && icon(ico));
}

// The first screen of the page leaves the focus where the window has it.
let firstScreenDrawn = false;

/**
 * Puts one screen into the body (with its entrance) and the given buttons or note into the foot.
 * The control that had the focus went with the old screen: the new screen's first control takes
 * it, so Tab goes on from the top of the new screen, not from where the old control stood.
 */
function screen(content, footItems) {
  swap(body, h('div', content));
  foot.replaceChildren(...footItems);
  if (firstScreenDrawn) screenControls()[0]?.focus({ preventScroll: true });
  firstScreenDrawn = true;
}

/** The controls that Tab stops at, in document order. */
function controls() {
  return [...document.querySelectorAll('button, input, [tabindex]')].filter(
    (el) => el.tabIndex >= 0 && !el.disabled && el.getClientRects().length > 0 && getComputedStyle(el).visibility === 'visible',
  );
}

const screenControls = () => controls().filter((el) => body.contains(el) || foot.contains(el));

const eyebrow = (text) => h('div.eyebrow', text);
const lede = (text, style) => h('p.lede', { style }, text);

function progressView(title, ledeText, tasks) {
  const bar = h('i');
  const label = h('span', tasks[0][1]);
  const percent = h('span', '0%');
  const keys = tasks.map(([key]) => key);
  const rows = new Map(tasks.map(([key, text]) => [key, h('div.task', h('span.dot', icon('check')), h('span', text))]));

  screen(
    [h('h1', title), lede(ledeText), h('div.meter-lg', bar), h('div.percent', label, percent), h('div.task-list', [...rows.values()])],
    [h('span.left', 'Please keep this window open.')],
  );

  return {
    bar,
    percent,
    label,
    rows,
    keys,
    update(step, progress) {
      bar.style.transform = `scaleX(${progress})`;
      percent.textContent = `${Math.round(progress * 100)}%`;
      const at = step === 'done' ? keys.length : keys.indexOf(step);
      if (at < 0) return;
      keys.forEach((key, i) => {
        rows.get(key).className = i < at ? 'task done' : i === at ? 'task working' : 'task';
      });
      label.textContent = step === 'done' ? 'Finished' : tasks[at][1];
    },
  };
}

/**
 * Follows one run: subscribes to progress, calls the command, and on its answer
 * moves the view to "done", lets `settle` look at the answer, pauses, and draws the
 * screen that `settle` returns; on a rejection draws the failure screen. The
 * subscription ends and `busy` clears only once that last screen is up.
 */
async function follow(view, cmd, args, failTitle, retry, settle) {
  let unlisten = null;
  try {
    unlisten = await listen('setup-progress', (event) => {
      const payload = event && event.payload;
      if (payload) view.update(payload.step, payload.progress);
    });
    const answer = await invoke(cmd, args);
    view.update('done', 1);
    const draw = settle(answer);
    await sleep(FINISH_PAUSE_MS);
    draw();
  } catch (err) {
    failed(failTitle, errorText(err), retry);
  } finally {
    if (unlisten) unlisten();
    busy = false;
  }
}

function installOptions() {
  const updating = info.existing != null;
  setSteps(INSTALL_STEPS, 0);

  const path = h('input.input', { type: 'text', value: choice.dir, spellcheck: 'false' });
  const change = () => {
    invoke('pick_folder', { current: path.value }).then(
      (picked) => {
        if (typeof picked === 'string' && picked !== '') path.value = picked;
      },
      () => {},
    );
  };
  const desktop = checkbox('Create a desktop shortcut', null, choice.desktop);
  const launch = checkbox('Open Molvex when setup finishes', null, choice.launch);

  const next = () => {
    choice.dir = path.value;
    choice.desktop = desktop.input.checked;
    choice.launch = launch.input.checked;
    appearance();
  };

  screen(
    [
      eyebrow(updating ? `Installed: ${info.existing.version || 'earlier version'}` : 'Welcome'),
      h('h1', updating ? 'Update Molvex' : 'Install Molvex'),
      lede(
        updating
          ? 'The new version replaces the old one. Your account, applied tweaks and undo history are kept.'
          : 'Safe, reversible performance tweaks for Windows and your games. Setup takes a few seconds.',
      ),
      h(
        'div.field',
        { style: { marginTop: '26px' } },
        h('label', 'Install location', h('span.hint', `${info.sizeMb} MB`)),
        h('div.path-row', path, button('btn-secondary', 'Change', change)),
      ),
      desktop.el,
      launch.el,
      info.running &&
        h(
          'div.notice',
          { style: { marginTop: '10px' } },
          icon('info'),
          h('span', 'Molvex is open. Setup will close it before installing.'),
        ),
    ],
    [button('btn-ghost', 'Cancel', closeWindow), button('btn-primary', 'Next', next, 'arrowRight')],
  );
}

function appearance() {
  const updating = info.existing != null;
  setSteps(INSTALL_STEPS, 1);
  const picker = themePicker(choice.theme, (value, origin) => {
    choice.theme = value;
    applyTheme(value, origin);
  });
  screen(
    [
      eyebrow('Appearance'),
      h('h1', 'Pick a look'),
      lede('Choose how Molvex looks. System follows your Windows setting. You can change it any time from your account page.'),
      h('div', { style: { marginTop: '8px' } }, picker.el),
    ],
    [
      button('btn-ghost', 'Back', () => installOptions()),
      button('btn-primary', updating ? 'Update' : 'Install', () => runInstall(), 'arrowRight'),
    ],
  );
}

function runInstall() {
  const { dir, desktop, launch, theme } = choice;
  busy = true;
  setSteps(INSTALL_STEPS, 2);
  const view = progressView('Installing', 'Copying Molvex to your PC and setting up shortcuts.', INSTALL_TASKS);
  return follow(view, 'run_install', { dir, desktop, theme }, 'Setup could not finish', appearance, (folder) => () =>
    finishInstall(folder, desktop, launch),
  );
}

function finishInstall(dir, desktop, launch) {
  setSteps(INSTALL_STEPS, 3);

  // One launch per finish screen: a second press, or the automatic press after a
  // manual one (or after its failure), does nothing.
  let pressed = false;
  const open = async () => {
    if (pressed) return;
    pressed = true;
    try {
      await invoke('launch_app', { dir });
    } catch (err) {
      failed('Molvex could not be opened', errorText(err));
      return;
    }
    await sleep(CLOSE_AFTER_LAUNCH_MS);
    closeWindow();
  };

  screen(
    [
      h('div.result-mark', icon('check')),
      h('h1', 'Molvex is ready'),
      lede(`You'll find it in the Start menu${desktop ? ' and on your desktop' : ''}.`),
      lede(
        'Windows will ask for permission each time Molvex opens. That is expected: Molvex changes system settings, so it needs administrator access.',
      ),
    ],
    [button('btn-ghost', 'Close', closeWindow), button('btn-primary', 'Open Molvex', open)],
  );

  if (launch) setTimeout(open, AUTO_OPEN_MS);
}

function uninstallOptions() {
  setSteps(REMOVAL_STEPS, 0);
  const undo = checkbox(
    'Undo every change Molvex made first',
    'Recommended. Puts back the original value of every setting Molvex changed.',
    true,
  );
  screen(
    [
      eyebrow(`Version ${info.version}`),
      h('h1', 'Uninstall Molvex'),
      lede('This removes Molvex, its shortcuts and its entry in Windows settings.'),
      h('div', { style: { marginTop: '22px' } }, undo.el),
      lede('Restore points you created stay available in Windows System Restore.', {
        fontSize: '12.5px',
        color: 'var(--text-3)',
      }),
    ],
    [button('btn-ghost', 'Cancel', closeWindow), button('btn-primary', 'Uninstall', () => runUninstall(undo.input.checked))],
  );
}

function runUninstall(revert) {
  busy = true;
  setSteps(REMOVAL_STEPS, 1);
  const tasks = revert ? [REVERT_TASK, FILES_TASK] : [FILES_TASK];
  const view = progressView(
    'Uninstalling',
    revert ? 'Undoing tweaks first, then removing Molvex.' : 'Removing Molvex from your PC.',
    tasks,
  );
  return follow(view, 'run_uninstall', { revert }, 'Uninstall stopped', uninstallOptions, (result) => {
    // Undo was asked for but did not happen (Molvex's program file was missing):
    // the undo row goes back to plain and the finish text says so.
    const notUndone = revert && result != null && result.reverted === false;
    if (notUndone) view.rows.get('revert').className = 'task';
    return () => finishRemoval(revert && !notUndone, notUndone);
  });
}

function finishRemoval(undone, undoFailed) {
  setSteps(REMOVAL_STEPS, 2);
  const text = undone
    ? 'Every change Molvex made has been undone. Restart your PC to make sure everything is fully back to how it was.'
    : undoFailed
      ? 'Molvex is gone, but its changes could not be undone. Tweaks you applied are still in place.'
      : 'Molvex is gone. Tweaks you applied are still in place.';
  screen([h('div.result-mark', icon('check')), h('h1', 'Molvex has been removed'), lede(text)], [
    button('btn-primary', 'Close', closeWindow),
  ]);
}

/** The failure screen; the side step list stays as it was. */
function failed(title, message, retry) {
  screen(
    [h('div.result-mark.warn', icon('alert')), h('h1', title), lede(message)],
    retry
      ? [button('btn-ghost', 'Close', closeWindow), button('btn-primary', 'Back', () => retry())]
      : [button('btn-primary', 'Close', closeWindow)],
  );
}

async function boot() {
  try {
    info = await invoke('setup_info');
  } catch (err) {
    // Without the setup information no screen can be drawn; say so instead of
    // leaving the window hidden.
    applyTheme('dark');
    failed('Setup could not start', errorText(err));
    await appWindow.show();
    return;
  }
  choice.dir = info.defaultDir ?? '';
  choice.theme = info.theme || 'dark';
  applyTheme(choice.theme);
  version.textContent = `Version ${info.version}`;
  if (info.mode === 'uninstall') uninstallOptions();
  else installOptions();
  await appWindow.show();
}

document.getElementById('wc-min').addEventListener('click', () => appWindow.minimize());
document.getElementById('wc-close').addEventListener('click', () => {
  if (!busy) closeWindow();
});
document.addEventListener(
  'mousedown',
  (e) => {
    if (e.detail <= 1) pressSpent = false;
  },
  true,
);
document.addEventListener(
  'keydown',
  (e) => {
    if (e.repeat && (e.key === 'Enter' || e.key === ' ') && e.target instanceof HTMLButtonElement) e.preventDefault();
  },
  true,
);
// Tab goes round the window's controls. Past the last one (or before the first) the web view
// would move the focus out of the page, a stop that nothing on the screen shows; with nothing
// focused, Tab starts at the screen's first control.
document.addEventListener('keydown', (e) => {
  if (e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey) return;
  const list = controls();
  if (list.length === 0) return;
  const at = list.indexOf(document.activeElement);
  let to;
  if (at < 0) to = e.shiftKey ? list.at(-1) : screenControls()[0] ?? list[0];
  else if (!e.shiftKey && at === list.length - 1) to = list[0];
  else if (e.shiftKey && at === 0) to = list.at(-1);
  else return;
  e.preventDefault();
  to.focus({ preventScroll: true });
});
document.addEventListener('contextmenu', (e) => {
  const target = e.target;
  if (!(target instanceof Element && target.closest('input'))) e.preventDefault();
});

boot();

// SPDX-License-Identifier: GPL-3.0-or-later
// The page: the window's controls and buttons over the engine in its worker, the files it
// writes for download, the maze's map editor and the in-page Spectrum that walks the maze.
import { build_controls, caption_of, command_rows, set_form_enabled, set_text, setting_arguments, setting_rows } from './controls.js';
import { engine_client } from './engine.js';
import { decimal_separator, tr, translate_page } from './language.js';
import { map_editor } from './map_editor.js';
import { option_fields } from './option_fields.js';
import { command_outputs, kept_files, map_file } from './outputs.js';
import { spectrum_screen } from './spectrum_screen.js';
import { zip_archive } from './zip.js';

const $ = (id) => document.getElementById(id);

function element(tag, attributes = {}, ...children) {
    const made = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, value);
    made.append(...children);
    return made;
}

const state = {
    engine: null,
    engine_failure: null,
    busy: false,
    view_runs: 0,      // the engine's count of view commands' runs, when the page last looked
    views: 0,          // the views of the last view command that can be shown alone
    shown_view: 0,     // 0: all of them
    summary: '',       // the status line of the last view command
    folder_before: null,  // the engine's files before the series that runs, for its stop
    runs: 0,           // the command lines that the buttons have run
    spectrum: null,
    map: null,
    fields: null,      // the command line's options that the form offers beyond the controls
};

// The status areas: the command's progress, its summary, warnings and error. The views' area
// is the page's; the maze's ("maze-" before the ids) tells of the maze's commands.

function show_status(text, area = '') {
    $(`${area}status`).textContent = text;
}

function show_warnings(warnings, area = '') {
    const list = $(`${area}warnings-list`);
    list.replaceChildren(...warnings.map((text) => element('li', {}, text)));
    $(`${area}warnings`).hidden = warnings.length === 0;
    $(`${area}warnings-summary`).textContent = tr('Предупреждений: %1 (щёлкните, чтобы открыть список)', warnings.length);
}

function show_error(text, area = '') {
    $(`${area}error`).textContent = text ?? '';
    $(`${area}error`).hidden = !text;
}

function show_progress(progress, area = '') {
    const bar = $(`${area}progress`);
    const stop = area === '' ? $('stop-series') : null;
    if (!progress) {
        bar.hidden = true;
        if (stop) stop.hidden = true;
        return;
    }
    bar.hidden = false;
    if (stop) stop.hidden = !state.folder_before;
    bar.max = Math.max(1, progress.total);
    bar.value = progress.done;
    bar.dataset.shown = `${progress.done}/${progress.total}`;
    bar.setAttribute('aria-label', tr('Построение перспективы...'));
    show_status(`${progress.done}/${progress.total} ${progress.label}`, area);
}

// The lines of standard error, as the command line writes them: its warnings, and the failure
// with its hints.
function split_messages(lines) {
    const warnings = [], failure = [];
    for (const line of lines) {
        if (line.startsWith('vistrel: warning: ')) warnings.push(line.slice('vistrel: warning: '.length));
        else if (!line.startsWith('vistrel: hint: later runs')) failure.push(line);
    }
    return { warnings, failure };
}

// The engine's runs.

// The options of the controls and of the option fields, as the command line takes them.
function base_arguments() {
    return [`--decimal-separator=${decimal_separator}`, ...setting_arguments(), ...(state.fields?.arguments() ?? [])];
}

// Runs a command line in the engine's folder with the form's settings before it (and the files
// that the option fields name in the folder); the page's controls are out of use meanwhile.
// Shows what it says in its area (options.area) and returns its reply (null when the engine is
// not there).
async function run_engine(command, options = {}) {
    const area = options.area ?? '';
    if (!state.engine) {
        show_error(state.engine_failure ?? tr('Движок ещё запускается'), area);
        return null;
    }
    state.busy = true;
    update_controls();
    show_error(null, area);
    try {
        // A series may be stopped: the engine then starts afresh with the folder as it was.
        state.folder_before = options.stoppable ? (await state.engine.run(null, { take_folders: ['.'] })).folders['.'] : null;
        const put = { ...(state.fields?.files() ?? {}), ...(options.put ?? {}) };
        const reply = await state.engine.run([...base_arguments(), ...command],
            { ...options, put, on_progress: (progress) => show_progress(progress, area) });
        show_progress(null, area);
        if (reply.cancelled) {
            show_status(tr('Построение прервано: прежний листинг оставлен как был'));
            return null;
        }
        const { warnings, failure } = split_messages(reply.messages);
        show_warnings(warnings, area);
        if (reply.status !== 0) {
            show_error(failure.join('\n'), area);
            show_status(tr('Команда не выполнена: %1', failure[0] ?? `status ${reply.status}`), area);
        }
        return reply;
    } finally {
        state.busy = false;
        update_controls();
    }
}

// The window's buttons.

// A button's handler, which tells when it has done (the commands done so far, for whoever
// waits for one).
function handler(act) {
    return async (...args) => {
        try {
            await act(...args);
        } finally {
            document.body.dataset.runs = ++state.runs;
        }
    };
}

const import_face = handler(async (file) => {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const name = file.name.replace(/[\/\\]/g, '_') || 'face.bmp';
    const reply = await run_engine(['import', name], { put: { [name]: bytes } });
    if (!reply) return;
    // The import puts the picture's size into the four size boxes.
    if (reply.views.runs !== state.view_runs) {
        for (const option of ['--file-width', '--file-height', '--face-width', '--face-height'])
            set_text(setting_rows.find((row) => row.option === option).stands_for, reply.views.texts[option]);
    }
    await show_command_result(reply);
});

// The stop of the window's progress window: the series is given up and the listing before
// stays as it was.
async function stop_series() {
    const folder = state.folder_before;
    if (!folder || !state.busy) return;
    state.folder_before = null;
    await state.engine.restart();
    await state.engine.run(null, { put: folder });
    state.view_runs = 0;
    state.views = 0;
    state.shown_view = 0;
}

const run_view_command = handler(async (word) => {
    const reply = await run_engine([word], { stoppable: word !== 'source' });
    if (!reply) return;
    await show_command_result(reply);
});

// After a view command the steps cover its views and the preview shows them all, also when it
// failed, as the window shows what the command drew.
async function show_command_result(reply) {
    const views = reply.views;
    if (views.runs === state.view_runs) return;
    state.view_runs = views.runs;
    state.views = views.kept;
    $('view-number').max = views.kept;
    state.summary = '';
    if (views.drawn > 0) {
        state.summary = tr('Видов %1, байт в листинге %2', views.drawn, views.byte_total);
        if (views.kept < views.drawn) state.summary += tr('; по одному можно смотреть первые %1', views.kept);
    }
    await show_view(0);
    if (reply.status !== 0) show_status(tr('Команда не выполнена: %1', split_messages(reply.messages).failure[0] ?? ''));
    update_controls();
}

// The view steps: one view at a time, or all.

async function show_view(n) {
    if (!state.engine) return;
    if (n < 0 || n > state.views) n = 0;
    state.shown_view = n;
    $('view-number').value = n;
    const view = await state.engine.view(n);
    const canvas = $('preview');
    if (view.pixels) {
        canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(view.pixels), canvas.width, canvas.height), 0, 0);
        canvas.dataset.shown = n === 0 ? 'all' : n;
    }
    if (n === 0) {
        show_status(state.summary);
        return;
    }
    const { label, sprites, bytes, ld } = view.facts;
    let text = tr('%1 — вид %2 из %3: ', label, n, state.views);
    text += sprites === 0
        ? tr('ничего не выводит, в листинг не входит')
        : tr('спрайтов %1, байт %2, тактов LD %3 (%4% кадра)', sprites, bytes, ld, (100 * ld / 69888).toFixed(1));
    show_status(text);
}

// Downloads.

// The type of a file that the page offers, by its extension; the others are bytes.
const download_types = { txt: 'text/plain', asm: 'text/plain', c: 'text/plain', h: 'text/plain', sym: 'text/plain', png: 'image/png', zip: 'application/zip' };

function blob_of(name, bytes) {
    return new Blob([bytes], { type: download_types[name.split('.').pop()] ?? 'application/octet-stream' });
}

function offer_download(name, blob) {
    const link = element('a', { href: URL.createObjectURL(blob), download: name });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
}

const download = handler(async (row, extra, area = '') => {
    if (!row.command) {
        const reply = await state.engine.run(null, { take: [row.file] });
        if (reply.files[row.file]) offer_download(row.file, blob_of(row.file, reply.files[row.file]));
        else show_error(tr('Файла %1 ещё нет', row.file), area);
        return;
    }
    const put = row.command.includes(map_file) ? await put_map() : {};
    const reply = await run_engine([...extra, ...row.command], {
        area,
        put,
        take: row.folder ? [] : [row.takes ?? row.command[row.command.length - 1]],
        take_folders: row.folder ? [row.folder] : [],
        clear: row.folder ? [row.folder] : [],
    });
    if (!reply || reply.status !== 0) return;
    if (row.folder) {
        const files = {};
        for (const [name, bytes] of Object.entries(reply.folders[row.folder])) files[`${row.folder}/${name}`] = bytes;
        offer_download(row.file, zip_archive(files));
    } else {
        const bytes = reply.files[row.takes ?? row.command[row.command.length - 1]];
        if (bytes) offer_download(row.file, blob_of(row.file, bytes));
    }
    show_status(tr('Записан файл %1', row.file), area);
});

// The downloads of the groups, in the place; what their commands say goes to the area.
function build_downloads(place, groups, area = '') {
    for (const group of groups) {
        const heading_id = `files-${group.heading.length}-${place.children.length}`;
        const box = element('div', { class: 'download-group', role: 'group', 'aria-labelledby': heading_id },
            element('h3', { id: heading_id }, tr(group.heading)));
        const extra = [];
        // The window's tick of its Spectrum menu, beside the compile.
        if (group.word === 'compile') {
            const tick = element('input', { type: 'checkbox', id: 'draw-or' });
            box.append(element('div', { class: 'check-field' }, tick, element('label', { for: 'draw-or' }, tr('Компилировать с OR в экран'))));
            extra.push(() => (tick.checked ? ['--draw-or'] : []));
        }
        const buttons = element('div', { class: 'download-buttons' });
        for (const row of group.rows) {
            const button = element('button', { type: 'button', class: 'download' }, row.file);
            button.addEventListener('click', () => download(row, extra.flatMap((option) => option()), area));
            buttons.append(button);
        }
        box.append(buttons);
        place.append(box);
    }
}

// What a command prints (the T-state table of the folder's listings, as `vistrel report`
// prints it), on the page.
const show_printed = handler(async (word) => {
    const reply = await run_engine([word]);
    if (!reply) return;
    $('report').textContent = reply.output;
    $('report').hidden = reply.output === '';
});

// The downloads and the buttons of the engine's command table.
function build_command_buttons(commands) {
    for (const group of command_outputs(commands))
        build_downloads($(group.uses_map ? 'maze-downloads' : 'downloads'), [group], group.uses_map ? 'maze-' : '');
    for (const command of commands.filter((row) => row.prints && row.operands.every((operand) => !operand.written))) {
        const button = element('button', { type: 'button', class: 'command', id: `show-${command.word}` }, tr(command.menu_title));
        button.addEventListener('click', () => show_printed(command.word));
        $('report').before(button);
    }
    // The face's picture formats, as the import takes them.
    const face = commands.find((row) => row.word === 'import')?.operands[0];
    if (face) $('face-file').accept = face.formats.map((format) => format.ending).join(',');
}

// The maze.

async function put_map() {
    return { [map_file]: new TextEncoder().encode($('map-text').value) };
}

const walk_the_maze = handler(async () => {
    const reply = await run_engine(['maze', map_file, 'walk.z80'], { area: 'maze-', put: await put_map(), take: ['walk.z80'] });
    if (!reply || reply.status !== 0 || !reply.files['walk.z80']) return;
    const failure = state.spectrum.load(reply.files['walk.z80'], 'z80');
    if (failure) {
        show_error(tr(failure), 'maze-');
        return;
    }
    $('spectrum-status').textContent = tr('Q/A (или 7/6) — шаг вперёд и назад, O/P (или 5/8) — поворот влево и вправо');
    $('spectrum-screen').focus();
    show_status(tr('Лабиринт записан: %1', 'walk.z80'), 'maze-');
});

// The map reader's verdict on the map in the editor, as the command line words it: the map
// alone is read in an empty folder, where the face is missing once the map holds; the options
// of the fields stand before it, as they say which faces the map may name.
let map_check_timer = null;
function check_map_soon() {
    clearTimeout(map_check_timer);
    map_check_timer = setTimeout(check_map, 300);
}

async function check_map() {
    if (!state.engine) return;
    if (state.busy) return check_map_soon();
    const reply = await state.engine.run([...base_arguments(), '-C', 'map-check', 'maze', `../${map_file}`, 'check.png'], {
        put: { ...(await put_map()), 'map-check/.keep': new Uint8Array() },
    });
    const fault = reply.messages.find((line) => line.startsWith(`vistrel: maze: ../${map_file}:`));
    $('map-error').textContent = fault ? fault.replace(`../${map_file}`, map_file) : '';
    $('map-error').hidden = !fault;
}

// Putting the page together.

function update_controls() {
    const engine_usable = state.engine !== null && !state.busy;
    for (const form of ['controls', 'maze-options', 'file-options']) set_form_enabled($(form), !state.busy);
    for (const button of document.querySelectorAll('button.command, button.download, #walk-the-maze'))
        button.disabled = !engine_usable;
    const steps_usable = engine_usable && state.views > 0;
    for (const step of document.querySelectorAll('#view-steps button, #view-steps input')) step.disabled = !steps_usable;
}

function build_commands() {
    const place = $('commands');
    for (const row of command_rows.slice(1)) {
        const button = element('button', { type: 'button', class: 'command', id: row.word }, caption_of(row.stands_for));
        button.addEventListener('click', () => run_view_command(row.word));
        place.append(button);
    }

    const import_place = $('import');
    const input = element('input', { type: 'file', id: 'face-file' });
    import_place.append(element('label', { for: 'face-file', class: 'import-label' }, caption_of('command_button::import_face')), input);
    input.addEventListener('change', () => {
        if (input.files.length) import_face(input.files[0]);
        input.value = '';
    });
    const sample = element('button', { type: 'button', class: 'command', id: 'sample-face' }, tr('Взять грань из примера'));
    sample.addEventListener('click', async () => {
        const response = await fetch('examples/brick_wall.bmp');
        import_face(new File([await response.blob()], 'brick_wall.bmp'));
    });
    import_place.append(sample);

    // A face dropped anywhere on the page is imported.
    document.addEventListener('dragover', (event) => {
        if ([...event.dataTransfer.items].some((item) => item.kind === 'file')) event.preventDefault();
    });
    document.addEventListener('drop', (event) => {
        const file = event.dataTransfer.files[0];
        if (!file || event.target.closest?.('textarea')) return;
        event.preventDefault();
        if (!state.busy) import_face(file);
    });
}

function build_stop_button() {
    const stop = element('button', { type: 'button', id: 'stop-series', title: tr('Остановить серию; прежний листинг останется как был (Escape)') }, tr('Отмена'));
    stop.hidden = true;
    stop.addEventListener('click', stop_series);
    $('progress').after(stop);
    document.addEventListener('keydown', (event) => {
        if (event.key === 'Escape' && !stop.hidden) stop_series();
    });
}

function build_view_steps() {
    const place = $('view-steps');
    const previous = element('button', { type: 'button', 'aria-label': tr('Предыдущий вид') }, caption_of('view_step::previous'));
    const number = element('input', { type: 'number', id: 'view-number', min: 0, value: 0, 'aria-label': tr('Номер показанного вида') });
    const next = element('button', { type: 'button', 'aria-label': tr('Следующий вид') }, caption_of('view_step::next'));
    const all = element('button', { type: 'button', 'aria-label': tr('Все виды последней команды вместе') }, caption_of('view_step::all'));
    previous.addEventListener('click', () => show_view(state.shown_view > 0 ? state.shown_view - 1 : state.views));
    next.addEventListener('click', () => show_view(state.shown_view < state.views ? state.shown_view + 1 : 0));
    all.addEventListener('click', () => show_view(0));
    number.addEventListener('change', () => show_view(+number.value || 0));
    place.append(previous, number, next, all);
    document.addEventListener('keydown', (event) => {
        if (event.target.closest?.('input, textarea, canvas') || state.views === 0) return;
        if (event.key === 'PageUp') show_view(Math.max(0, state.shown_view - 1));
        if (event.key === 'PageDown') show_view(Math.min(state.views, state.shown_view + 1));
    });
}

function build_preview_options() {
    const face_kinds = element('div', { class: 'face-kinds', id: 'face-kinds' });
    $('preview-options').after(face_kinds);
}

const touch_keys = [
    ['Шаг вперёд (Q)', 'KeyQ'],
    ['Шаг назад (A)', 'KeyA'],
    ['Поворот влево (O)', 'KeyO'],
    ['Поворот вправо (P)', 'KeyP'],
];

// The option fields: the maze's in its section, the others beside the files. The map says
// which keys are offered (the faces it uses); every change is checked against the map.
function build_option_fields(rows) {
    state.fields = new option_fields(rows, { maze: $('maze-options'), other: $('file-options') }, check_map_soon);
    state.fields.set_map($('map-text').value);
}

async function build_maze() {
    state.map = new map_editor({ grid: $('map-grid'), text: $('map-text'), tools: $('map-tools'), size: $('map-size') });
    state.map.on_change(check_map_soon);
    state.map.on_change((text) => {
        state.fields?.set_map(text);
        update_controls();
    });
    const walk = element('button', { type: 'button', id: 'walk-the-maze' }, tr('Пройти лабиринт'));
    walk.addEventListener('click', walk_the_maze);
    $('maze-commands').append(walk);

    const screen = $('spectrum-screen');
    screen.setAttribute('aria-label', tr('Экран Спектрума'));
    state.spectrum = await spectrum_screen.start(screen);
    // Any 48K snapshot runs there too: the views' snapshot, a maze of another map.
    const snapshot = element('input', { type: 'file', id: 'spectrum-snapshot', accept: '.z80,.sna' });
    snapshot.addEventListener('change', async () => {
        const file = snapshot.files[0];
        snapshot.value = '';
        if (!file) return;
        const failure = state.spectrum.load(new Uint8Array(await file.arrayBuffer()), file.name.toLowerCase().endsWith('.sna') ? 'sna' : 'z80');
        $('spectrum-status').textContent = failure ? `${file.name}: ${tr(failure)}` : file.name;
        if (!failure) screen.focus();
    });
    $('spectrum-load').append(element('label', { for: 'spectrum-snapshot' }, tr('Загрузить снимок в Спектрум (.z80, .sna)')), snapshot);
    for (const [caption, code] of touch_keys) {
        const key = element('button', { type: 'button', class: 'touch-key' }, tr(caption));
        state.spectrum.attach_touch_key(key, code);
        $('touch-keys').append(key);
    }
    const response = await fetch('examples/maze.txt');
    state.map.set_text(await response.text());
}

async function start() {
    translate_page();
    build_preview_options();
    build_controls({
        thresholds_heading: $('thresholds-heading'),
        thresholds: $('thresholds'),
        sizes: $('sizes'),
        depth: $('depth'),
        listing: $('listing'),
        'preview-options': $('preview-options'),
        'face-kinds': $('face-kinds'),
    });
    build_commands();
    build_view_steps();
    build_stop_button();
    build_downloads($('downloads'), [kept_files]);
    update_controls();
    const maze = build_maze();

    const engine = new engine_client();
    try {
        await engine.ready;
        state.engine = engine;
        build_command_buttons(engine.commands);
        build_option_fields(engine.option_fields);
    } catch (failure) {
        state.engine_failure = tr('Движок не запустился: %1', failure.message);
        show_error(state.engine_failure);
    }
    update_controls();
    await maze;
    check_map_soon();
    document.body.dataset.ready = 'yes';
}

start();

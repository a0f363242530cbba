// SPDX-License-Identifier: GPL-3.0-or-later
// The engine in a worker, so that the page never freezes: vistrel's command line built for
// WebAssembly, run in a folder of its own in memory that lasts as long as the page. Each
// request runs one command line there, as `vistrel ARGUMENTS...` runs in a folder.
//
// Requests (page to worker):
//   { id, request: 'run', arguments: [...], put: { NAME: bytes }, clear: [FOLDER],
//     take: [NAME], take_folders: [FOLDER] }
//       puts the files into the folder, empties the folders named in clear, runs the command
//       line (none when arguments is null), then takes the files and the folders' files back.
// Replies (worker to page):
//   { reply: 'ready', commands, option_fields }   the engine has started; its command table
//       and the options that the form offers (page_engine.cpp tells their fields)
//   { reply: 'unavailable', message }      it could not start
//   { id, reply: 'progress', done, total, label }   a series' progress bar
//   { id, reply: 'ran', status, output, messages, files: { NAME: bytes or null },
//     folders: { FOLDER: { NAME: bytes } }, views }
//       the exit status, standard output, the lines of standard error (the progress bar
//       taken out), the files asked for (null where there is none), and what the last view
//       command drew: views = { runs, kept, drawn, byte_total, texts: { OPTION: TEXT } }, the
//       view commands' runs so far (a new number: this run was one), the views that can be
//       shown alone, all it drew, the bytes of its listing and the controls' texts as it left
//       them.
//   { id, request: 'view', n }  ->  { id, reply: 'view', pixels, facts }
//       the picture of view n of the last view command alone (0: the preview of them all),
//       766 x 574 pixels of RGBA bytes (null before any view command), and its facts:
//       { label, sprites, bytes, ld } (null for the preview).
'use strict';

const folder = '/vistrel';
let engine = null;
let running = null;  // the request whose command line runs, for its progress and messages

// Standard error as a terminal would show it, byte by byte: the progress bar redraws its line
// after "\r\x1b[K" (each drawing is complete when the next erase comes), the other messages end
// in a new line.
const erase = [13, 27, 91, 75];  // \r ESC [ K
let error_bytes = [];
const decoder = new TextDecoder();

function on_standard_error(byte) {
    error_bytes.push(byte);
    if (byte === 10) {
        take_error_line(error_bytes.slice(0, -1));
        error_bytes = [];
    } else if (error_bytes.length >= 4 && erase.every((b, k) => error_bytes[error_bytes.length - 4 + k] === b)) {
        take_error_line(error_bytes.slice(0, -4));
        error_bytes = [];
    }
}

function take_error_line(bytes) {
    if (bytes.length === 0 || !running) return;
    const line = decoder.decode(new Uint8Array(bytes));
    const bar = line.match(/^\[[#.]*\] (\d+)\/(\d+) ?(.*)$/);
    if (bar) postMessage({ id: running.id, reply: 'progress', done: +bar[1], total: +bar[2], label: bar[3] });
    else running.messages.push(line);
}

function start_engine() {
    try {
        importScripts('page_engine.js');
    } catch (failure) {
        postMessage({ reply: 'unavailable', message: `page_engine.js: ${failure.message}` });
        return;
    }
    self.page_engine({
        noInitialRun: true,
        print: (line) => { if (running) running.output += `${line}\n`; },
        standard_error: on_standard_error,
    }).then((module) => {
        engine = module;
        engine.FS.mkdir(folder);
        engine.FS.chdir(folder);
        postMessage({ reply: 'ready', commands: JSON.parse(engine.UTF8ToString(engine._page_commands())),
            option_fields: JSON.parse(engine.UTF8ToString(engine._page_option_fields())) });
    }, (failure) => postMessage({ reply: 'unavailable', message: String(failure) }));
}

function path_in(name) {
    return `${folder}/${name}`;
}

function read_file(name) {
    try {
        return engine.FS.readFile(path_in(name));
    } catch {
        return null;
    }
}

function empty_folder(name) {
    try {
        for (const entry of engine.FS.readdir(path_in(name)))
            if (entry !== '.' && entry !== '..') engine.FS.unlink(path_in(`${name}/${entry}`));
    } catch {
        // no such folder: nothing to empty
    }
}

// The files of a folder (not its folders), by name.
function read_folder(name) {
    const files = {};
    let entries = [];
    try {
        entries = engine.FS.readdir(path_in(name)).sort();
    } catch {
        // no such folder: no files
    }
    for (const entry of entries) {
        const path = path_in(`${name}/${entry}`);
        if (engine.FS.isFile(engine.FS.stat(path).mode)) files[entry] = engine.FS.readFile(path);
    }
    return files;
}

const text_options = ['--depth-levels', '--width-levels', '--depth-coefficient', '--offset-z', '--offset-x',
    '--offset-y', '--file-width', '--file-height', '--face-width', '--face-height'];

function views_drawn() {
    const texts = {};
    for (const option of text_options) texts[option] = engine.ccall('page_setting_text', 'string', ['string'], [option]);
    return { runs: engine._page_view_command_runs(), kept: engine._page_kept_views(), drawn: engine._page_drawn_views(),
        byte_total: engine._page_byte_total(), texts };
}

function view(request) {
    const picture = engine._page_picture(request.n);
    const pixels = picture ? engine.HEAPU8.slice(picture, picture + 766 * 574 * 4) : null;
    const [label, sprites, bytes, ld] = engine.UTF8ToString(engine._page_view_facts(request.n)).split('\t');
    const facts = label === '' || label === undefined ? null : { label, sprites: +sprites, bytes: +bytes, ld: +ld };
    postMessage({ id: request.id, reply: 'view', pixels, facts }, pixels ? [pixels.buffer] : []);
}

function run(request) {
    running = { id: request.id, output: '', messages: [] };
    for (const [name, bytes] of Object.entries(request.put ?? {})) {
        if (name.includes('/')) engine.FS.mkdirTree(path_in(name.slice(0, name.lastIndexOf('/'))));
        engine.FS.writeFile(path_in(name), new Uint8Array(bytes));
    }
    for (const name of request.clear ?? []) empty_folder(name);
    error_bytes = [];
    let status = 0;
    if (request.arguments) {
        try {
            status = engine.callMain(request.arguments);
        } catch (failure) {
            running.messages.push(`vistrel: ${failure.message ?? failure}`);
            status = 1;
        }
    }
    engine.FS.chdir(folder);  // a -C in the arguments leaves the folder
    take_error_line(error_bytes);
    error_bytes = [];
    const files = {};
    for (const name of request.take ?? []) files[name] = read_file(name);
    const folders = {};
    for (const name of request.take_folders ?? []) folders[name] = read_folder(name);
    const reply = { id: request.id, reply: 'ran', status, output: running.output, messages: running.messages, files, folders, views: views_drawn() };
    running = null;
    const buffers = [...Object.values(files), ...Object.values(folders).flatMap(Object.values)]
        .filter((bytes) => bytes).map((bytes) => bytes.buffer);
    postMessage(reply, [...new Set(buffers)]);
}

onmessage = (event) => {
    const request = event.data;
    if (!engine) {
        postMessage({ id: request.id, reply: request.request === 'view' ? 'view' : 'ran', status: 1, output: '',
            messages: ['vistrel: the engine has not started'], files: {}, folders: {}, pixels: null, facts: null });
    } else if (request.request === 'run') {
        run(request);
    } else if (request.request === 'view') {
        view(request);
    }
};

start_engine();

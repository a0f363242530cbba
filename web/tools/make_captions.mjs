// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the page's captions module from the window's own sources, so that the two cannot
// drift apart: the controls of the main window's table (app/window/main_window.cpp) with their
// Russian captions, and the English translations of the window's and the page's texts (the Qt
// translation files). Every text that the command table keeps for the window and the page
// (app/command_table.cpp's window_text) must have its translation.
//
//   node make_captions.mjs MAIN_WINDOW.cpp COMMAND_TABLE.cpp WINDOW_EN.ts PAGE_EN.ts OUT.js
import { readFileSync, writeFileSync } from 'node:fs';

const [main_window, command_table, window_ts, page_ts, out] = process.argv.slice(2);
if (!out) {
    console.error('usage: make_captions.mjs MAIN_WINDOW.cpp COMMAND_TABLE.cpp WINDOW_EN.ts PAGE_EN.ts OUT.js');
    process.exit(2);
}

function fail(message) {
    console.error(`make_captions: ${message}`);
    process.exit(1);
}

// The C++ string literals of a text, unescaped (the table uses \uXXXX and nothing else).
function string_literals(text) {
    return [...text.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) =>
        m[1].replace(/\\u([0-9A-Fa-f]{4})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)))
            .replace(/\\(["\\])/g, '$1'));
}

// Each row of `control_rows`: the setting, command or step it stands for, its designer name and
// its caption (the label's, where it has one).
function window_controls(source) {
    const start = source.indexOf('constexpr control_row control_rows[] = {');
    if (start < 0) fail(`${main_window}: no control_rows table`);
    const body = source.slice(start, source.indexOf('\n};', start));
    const controls = {};
    const call = /\b(picture|heading|slider|edit_box|check_box|wrapped_check_box|button|step|status_bar)\(/g;
    let match;
    while ((match = call.exec(body)) !== null) {
        let depth = 1, at = call.lastIndex;
        while (depth > 0 && at < body.length) {
            if (body[at] === '(') ++depth;
            if (body[at] === ')') --depth;
            ++at;
        }
        const row = body.slice(call.lastIndex, at - 1);
        call.lastIndex = at;
        const key = row.match(/\b(text_setting|flag_setting|slider_setting|command_button|view_step)::(\w+)/);
        const strings = string_literals(row.replace(/QT_TRANSLATE_NOOP\("[^"]*",/g, '('));
        const stands_for = key ? `${key[1]}::${key[2]}` : match[1] === 'heading' ? 'sliders_heading' : null;
        if (!stands_for || strings.length < 2) continue;
        controls[stands_for] = { name: strings[0], caption: strings[strings.length - 1] };
    }
    if (Object.keys(controls).length < 20) fail(`${main_window}: too few controls read`);
    return controls;
}

function unescape_xml(text) {
    return text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"')
        .replace(/&apos;/g, "'").replace(/&amp;/g, '&');
}

// A translation file's messages by context: source text to translation.
function translations(file) {
    const contexts = {};
    for (const context of readFileSync(file, 'utf8').matchAll(/<context>([\s\S]*?)<\/context>/g)) {
        const name = unescape_xml(context[1].match(/<name>([\s\S]*?)<\/name>/)[1]);
        const messages = (contexts[name] ??= {});
        for (const m of context[1].matchAll(
            /<message>\s*<source>([\s\S]*?)<\/source>\s*<translation(?:\s[^>]*)?>([\s\S]*?)<\/translation>/g)) {
            messages[unescape_xml(m[1])] = unescape_xml(m[2]);
        }
    }
    return contexts;
}

const controls = window_controls(readFileSync(main_window, 'utf8'));
const window_texts = translations(window_ts);
const page_texts = translations(page_ts);
// Every context's texts: the page shows texts of the window's menus and lists too.
const english = Object.assign({}, ...Object.values(window_texts), window_texts['vistrel::main_form'],
                              ...Object.values(page_texts));
for (const [key, { caption }] of Object.entries(controls)) {
    if (/[А-Яа-яЁё]/.test(caption) && !english[caption])
        fail(`the caption of ${key}, '${caption}', has no English translation in ${window_ts}`);
}
for (const call of readFileSync(command_table, 'utf8').matchAll(/window_text\(\s*"[^"]*",\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\)/g)) {
    const text = string_literals(call[1]).join('');
    if (!english[text]) fail(`${command_table}: '${text}' has no English translation in ${window_ts} (make translations)`);
}
for (const [source, translation] of Object.entries(english)) {
    if (!translation) fail(`'${source}' has no English translation`);
}

writeFileSync(out, `// Made by web/tools/make_captions.mjs from the window's sources and the translation files.
// The window's controls: designer name and Russian caption, by what they stand for.
export const window_controls = ${JSON.stringify(controls, null, 1)};
// English translations of the window's and the page's Russian texts.
export const english = ${JSON.stringify(english, null, 1)};
`);

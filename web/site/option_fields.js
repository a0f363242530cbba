// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's options that the form offers beyond the window's controls, made from the
// engine's rows (page_engine.cpp's option_fields_json): one field per option, or per key of an
// option given once per key ("--wall N=FILE"), for the keys that the map holds and those always
// offered. What the fields hold becomes the options before each command, as the command line
// takes them; the files they hold go into the engine's folder under their own names.
import { tr } from './language.js';

function element(tag, attributes = {}, ...children) {
    const made = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, value);
    made.append(...children);
    return made;
}

// The Spectrum's colours, as the maze's pictures and the in-page Spectrum draw them: bit 0
// blue, bit 1 red, bit 2 green, at D7h or, bright, at FFh.
const colour_names = ['чёрный', 'синий', 'красный', 'пурпурный', 'зелёный', 'голубой', 'жёлтый', 'белый'];

export function spectrum_colour(index, bright) {
    const level = bright ? 0xFF : 0xD7;
    const hex = (on) => (on ? level : 0).toString(16).padStart(2, '0');
    return `#${hex(index & 2)}${hex(index & 4)}${hex(index & 1)}`;
}

// An attribute's colours as words: ink and paper, bright, flashing.
export function attribute_words(value) {
    let text = tr('чернила: %1, бумага: %2', tr(colour_names[value & 7]), tr(colour_names[(value >> 3) & 7]));
    if (value & 0x40) text += tr(', яркость');
    if (value & 0x80) text += tr(', мигание');
    return text;
}

// A file name as the engine's folder can hold it: no folders.
function folder_name(name) {
    return name.replace(/[\/\\]/g, '_') || 'face';
}

export class option_fields {
    // places: by what the options are for ("maze", "listing", "run"), the element that takes
    // their fields; `changed` is told when a field changes.
    constructor(rows, places, changed = () => {}) {
        this.rows = rows.filter((row) => places[row.for] || places.other);
        this.places = places;
        this.changed = changed;
        this.values = new Map();   // "OPTION KEY" -> the value; a file's is { name, bytes }
        this.map_keys = '';
        this.show();
    }

    // The keys that the map text holds: the fields of those keys are offered.
    set_map(text) {
        const keys = [...new Set(text)].join('');
        if (keys === this.map_keys) return;
        this.map_keys = keys;
        this.show();
    }

    offered_keys(row) {
        return [...row.keys].filter((key) => row.always_keys.includes(key) || this.map_keys.includes(key));
    }

    value(row, key) {
        const name = `${row.option} ${key}`;
        if (!this.values.has(name)) this.values.set(name, row.kind === 'file' ? null : row.kind === 'tick' ? row.initial !== '' : row.initial);
        return this.values.get(name);
    }

    set_value(row, key, value) {
        this.values.set(`${row.option} ${key}`, value);
        this.changed();
    }

    // Every place's fields anew: per key the fields of that key on one line (the keys in the
    // order of the rows' keys), then the fields without keys.
    show() {
        const lines = new Map();   // place -> key -> fields
        for (const row of this.rows) {
            const place = this.places[row.for] ? row.for : 'other';
            if (!lines.has(place)) lines.set(place, new Map());
            for (const key of row.keys ? this.offered_keys(row) : ['']) {
                const line = lines.get(place);
                if (!line.has(key)) line.set(key, []);
                line.get(key).push(this.make_field(row, key));
            }
        }
        for (const [place, element_of_place] of Object.entries(this.places)) {
            if (!element_of_place) continue;
            const shown = [...(lines.get(place) ?? new Map()).entries()]
                .sort(([a], [b]) => (a === '' ? 1 : 0) - (b === '' ? 1 : 0))
                .map(([key, fields]) => element('div', { class: key ? 'option-line keyed' : 'option-line' }, ...fields));
            element_of_place.querySelector('.option-fields')?.remove();
            element_of_place.append(element('div', { class: 'option-fields' }, ...shown));
            element_of_place.hidden = shown.length === 0;
        }
    }

    make_field(row, key) {
        const id = `option-${row.option.replace(/^-+/, '')}${key ? `-${key}` : ''}`;
        const caption = tr(row.caption, key);
        const label = element('label', { for: id }, caption);
        const value = this.value(row, key);
        if (row.kind === 'tick') {
            const input = element('input', { id, type: 'checkbox' });
            input.checked = value;
            input.addEventListener('change', () => this.set_value(row, key, input.checked));
            return element('div', { class: 'check-field' }, input, label);
        }
        if (row.kind === 'file') {
            const input = element('input', { id, type: 'file', accept: row.formats.map((format) => format.ending).join(',') });
            const chosen = element('span', { class: 'chosen-file' }, value ? value.name : '');
            const clear = element('button', { type: 'button', class: 'clear-file', 'aria-label': tr('Убрать: %1', caption) }, '×');
            clear.hidden = !value;
            input.addEventListener('change', async () => {
                const file = input.files[0];
                input.value = '';
                if (!file) return;
                const bytes = new Uint8Array(await file.arrayBuffer());
                this.set_value(row, key, { name: this.name_for(row, key, folder_name(file.name), bytes), bytes });
                this.show();
            });
            clear.addEventListener('click', () => {
                this.set_value(row, key, null);
                this.show();
            });
            return element('div', { class: 'file-field' }, label, input, chosen, clear);
        }
        if (row.kind === 'choice') {
            const select = element('select', { id });
            for (const word of row.placeholder.split('|')) select.append(element('option', { value: word }, word));
            select.value = value;
            select.addEventListener('change', () => this.set_value(row, key, select.value));
            return element('div', { class: 'choice-field' }, label, select);
        }
        if (row.kind === 'number' || row.kind === 'attribute') {
            const input = element('input', { id, type: 'number', min: row.low, max: row.high, step: 1, value, inputmode: 'numeric' });
            const parts = [label, input];
            if (row.kind === 'attribute') {
                const swatch = element('span', { class: 'attribute-swatch', 'aria-hidden': 'true' }, element('span', { class: 'attribute-ink' }));
                const words = element('output', { for: id, class: 'attribute-words' });
                const show_colours = () => {
                    const number = Number(input.value);
                    const valid = Number.isInteger(number) && number >= 0 && number <= 255 && input.value.trim() !== '';
                    swatch.hidden = !valid;
                    words.textContent = valid ? attribute_words(number) : '';
                    if (!valid) return;
                    swatch.style.background = spectrum_colour((number >> 3) & 7, number & 0x40);
                    swatch.firstChild.style.background = spectrum_colour(number & 7, number & 0x40);
                };
                show_colours();
                input.addEventListener('input', show_colours);
                parts.push(swatch, words);
            }
            input.addEventListener('input', () => this.set_value(row, key, input.value));
            return element('div', { class: `number-field ${row.kind}-field` }, ...parts);
        }
        const input = element('input', { id, type: 'text', value, size: 12 });
        input.addEventListener('input', () => this.set_value(row, key, input.value));
        return element('div', { class: 'text-field' }, label, input);
    }

    // The name of a field's file in the engine's folder: its own, unless another field holds
    // other bytes under it.
    name_for(row, key, name, bytes) {
        const same = (a, b) => a.length === b.length && a.every((byte, k) => byte === b[k]);
        for (const [held_by, held] of this.values) {
            if (held_by !== `${row.option} ${key}` && held?.name === name && !same(held.bytes, bytes))
                return this.name_for(row, key, `${key || 'file'}-${name}`, bytes);
        }
        return name;
    }

    // The files that the fields name, by their names in the engine's folder.
    files() {
        const files = {};
        for (const { row, key, value } of this.offered()) if (row.kind === 'file' && value) files[value.name] = value.bytes;
        return files;
    }

    // Each offered field with its value, in the rows' order and then the keys'.
    *offered() {
        for (const row of this.rows)
            for (const key of row.keys ? this.offered_keys(row) : ['']) yield { row, key, value: this.value(row, key) };
    }

    // The options that the fields set, as the command line takes them.
    arguments() {
        const args = [];
        const keyed = (key, value) => (key ? `${key}=${value}` : value);
        for (const { row, key, value } of this.offered()) {
            if (row.kind === 'tick') {
                if (value) args.push(row.option);
                else if (row.negated) args.push(row.negated);
            } else if (row.kind === 'file') {
                if (value) args.push(row.option, keyed(key, value.name));
            } else {
                args.push(row.option, keyed(key, value));
            }
        }
        return args;
    }
}

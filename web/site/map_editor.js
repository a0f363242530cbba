// SPDX-License-Identifier: GPL-3.0-or-later
// The maze's map editor: a grid of the map's cells and the map's text beside it, in the format
// of docs/maze.md, each following the other. The text is the map; the grid shows it and writes
// into it: a click puts the tool's cell (a wall of the face chosen, open, the start), and a map
// character typed on a cell puts that character (1 to 9 a wall of that face), the arrow keys
// moving between the cells. Whether a map holds is the engine's map reader's to say.
import { tr } from './language.js';

export const largest_map = 32;  // cells a row and rows, what the Spectrum program holds

const facings = ['^', '>', 'v', '<'];
const facing_names = ['север', 'восток', 'юг', 'запад'];
// The wall faces a map names, as the wall tool writes them: face 1 as '#'.
const wall_faces = ['#', '2', '3', '4', '5', '6', '7', '8', '9'];
const arrows = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };

// What a map character stands for, as the grid shows it.
function cell_kind(character) {
    if (character === '#' || /^[1-9D]$/.test(character)) return 'wall';
    if (character === '.' || character === ' ') return 'open';
    if (facings.includes(character)) return 'start';
    if (/^[a-z]$/.test(character)) return 'object';
    return 'unknown';
}

function cell_name(character) {
    const kind = cell_kind(character);
    if (kind === 'wall') return character === '#' ? tr('стена') : tr('стена %1', character);
    if (kind === 'open') return tr('проход');
    if (kind === 'start') return tr('старт, лицом на %1', tr(facing_names[facings.indexOf(character)]));
    if (kind === 'object') return tr('предмет %1', character);
    return tr('не клетка карты: %1', JSON.stringify(character));
}

// The map's rows as arrays of characters; a line ending (LF or CR LF) after the last row ends it.
export function map_rows(text) {
    const lines = text.split('\n').map((line) => (line.endsWith('\r') ? line.slice(0, -1) : line));
    if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
    return lines.map((line) => Array.from(line));
}

function map_text(rows) {
    return rows.map((row) => row.join('')).join('\n') + '\n';
}

export class map_editor {
    constructor({ grid, text, tools, size }) {
        this.grid = grid;
        this.text = text;
        this.tool = 'wall';
        this.wall_face = '#';
        this.listeners = [];
        this.make_tools(tools);
        this.make_size_fields(size);
        text.addEventListener('input', () => this.changed());
        grid.addEventListener('click', (event) => {
            const cell = event.target.closest('[data-row]');
            if (cell) this.apply_tool(+cell.dataset.row, +cell.dataset.column);
        });
        grid.addEventListener('keydown', (event) => {
            const cell = event.target.closest('[data-row]');
            if (cell && !event.ctrlKey && !event.altKey && !event.metaKey && this.type_on(+cell.dataset.row, +cell.dataset.column, event.key))
                event.preventDefault();
        });
    }

    make_tools(place) {
        const group = document.createElement('div');
        group.setAttribute('role', 'radiogroup');
        group.setAttribute('aria-label', tr('Щелчок по клетке делает её'));
        const title = document.createElement('span');
        title.textContent = tr('Щелчок по клетке делает её');
        group.append(title);
        for (const [tool, caption] of [['wall', 'Стена'], ['open', 'Проход'], ['start', 'Старт (ещё щелчок поворачивает)']]) {
            const label = document.createElement('label');
            const input = document.createElement('input');
            input.type = 'radio';
            input.name = 'map-tool';
            input.value = tool;
            input.checked = tool === this.tool;
            input.addEventListener('change', () => { this.tool = tool; });
            label.append(input, tr(caption));
            group.append(label);
            if (tool === 'wall') group.append(this.make_face_choice(input));
        }
        place.append(group);
    }

    // The face of the walls that the wall tool puts; choosing one takes the tool.
    make_face_choice(wall_tool) {
        const select = document.createElement('select');
        select.id = 'map-wall-face';
        select.setAttribute('aria-label', tr('Грань стены'));
        wall_faces.forEach((character, k) => {
            const option = document.createElement('option');
            option.value = character;
            option.textContent = tr('грань %1', k + 1);
            select.append(option);
        });
        select.addEventListener('change', () => {
            this.wall_face = select.value;
            wall_tool.checked = true;
            this.tool = 'wall';
        });
        return select;
    }

    make_size_fields(place) {
        this.size_fields = {};
        for (const [which, caption] of [['columns', 'Клеток в ряду:'], ['rows', 'Рядов:']]) {
            const label = document.createElement('label');
            const input = document.createElement('input');
            input.type = 'number';
            input.min = 1;
            input.max = largest_map;
            input.id = `map-${which}`;
            label.htmlFor = input.id;
            label.textContent = tr(caption);
            input.addEventListener('change', () => this.resize());
            place.append(label, input);
            this.size_fields[which] = input;
        }
    }

    on_change(listener) {
        this.listeners.push(listener);
    }

    set_text(text) {
        this.text.value = text;
        this.changed();
    }

    changed() {
        this.show_grid();
        for (const listener of this.listeners) listener(this.text.value);
    }

    rows() {
        return map_rows(this.text.value);
    }

    write(rows) {
        this.text.value = map_text(rows);
        this.changed();
    }

    show_grid() {
        const rows = this.rows();
        const width = Math.max(1, ...rows.map((row) => row.length));
        this.size_fields.columns.value = width;
        this.size_fields.rows.value = rows.length;
        this.grid.style.setProperty('--columns', width);
        const cells = [];
        rows.forEach((row, r) => {
            const line = document.createElement('div');
            line.setAttribute('role', 'row');
            for (let c = 0; c < width; ++c) {
                // A line shorter than the longest: the rest of its row is wall.
                const character = c < row.length ? row[c] : '#';
                const cell = document.createElement('button');
                cell.type = 'button';
                cell.setAttribute('role', 'gridcell');
                cell.dataset.row = r;
                cell.dataset.column = c;
                cell.className = `cell ${cell_kind(character)}`;
                cell.textContent = cell_kind(character) === 'open' ? '' : character;
                cell.setAttribute('aria-label', tr('ряд %1, клетка %2: %3', r + 1, c + 1, cell_name(character)));
                line.append(cell);
            }
            cells.push(line);
        });
        this.grid.replaceChildren(...cells);
    }

    apply_tool(r, c) {
        const rows = this.rows();
        const row = rows[r];
        while (row.length <= c) row.push('#');
        if (this.tool === 'wall') row[c] = this.wall_face;
        else if (this.tool === 'open') row[c] = '.';
        else this.place_start(rows, r, c);
        this.write(rows);
    }

    // A key typed on the cell at row r, column c: a map character puts it there (a facing moves
    // the start there), an arrow moves to the next cell. Whether the key was taken.
    type_on(r, c, key) {
        if (arrows[key]) {
            const [dr, dc] = arrows[key];
            this.grid.querySelector(`[data-row="${r + dr}"][data-column="${c + dc}"]`)?.focus();
            return true;
        }
        if (key.length !== 1 || !/^[#.1-9A-Za-z^<>]$/.test(key)) return false;
        const rows = this.rows();
        while (rows[r].length <= c) rows[r].push('#');
        if (facings.includes(key)) this.place_start(rows, r, c, key);
        else rows[r][c] = key;
        this.write(rows);
        this.grid.querySelector(`[data-row="${r}"][data-column="${c}"]`)?.focus();
        return true;
    }

    // The start goes to the cell, facing as the old start did (or as `facing` says); on the
    // start, it turns right.
    place_start(rows, r, c, facing_given = null) {
        const here = facings.indexOf(rows[r][c]);
        if (here >= 0 && !facing_given) {
            rows[r][c] = facings[(here + 1) % 4];
            return;
        }
        let facing = facing_given ?? '^';
        for (const row of rows) {
            for (let k = 0; k < row.length; ++k) {
                if (facings.includes(row[k])) {
                    if (!facing_given) facing = row[k];
                    row[k] = '.';
                }
            }
        }
        rows[r][c] = facing;
    }

    resize() {
        const columns = Math.min(largest_map, Math.max(1, +this.size_fields.columns.value || 1));
        const count = Math.min(largest_map, Math.max(1, +this.size_fields.rows.value || 1));
        const rows = this.rows().slice(0, count);
        while (rows.length < count) rows.push([]);
        for (const row of rows) {
            row.length = Math.min(row.length, columns);
            while (row.length < columns) row.push('#');
        }
        this.write(rows);
    }
}

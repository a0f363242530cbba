// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the page offers for download, one button each, named after the file, in groups:
// the files that the window's buttons leave in the folder, and those of the commands that write
// a file, made from the engine's command table (a row with a written FILE operand): a file of
// the operand's default name for each of its formats, and the file that the format writes
// beside it; a folder's files come as a zip. The headings are the window's dialog titles.

export const map_file = 'maze.txt';  // the map in the editor, as the engine's folder holds it

export const kept_files = {
    heading: 'Грань и листинги',
    rows: [{ file: 'original.txt' }, { file: 'source.txt' }, { file: 'sprites90.txt' }, { file: 'sprites45.txt' }],
};

// The groups of the commands that write files: { word, heading, uses_map, rows }, each row
// { file, command, takes, folder }: the command line's words that write it, the file to take
// when it is written beside the one named, the folder whose files the zip holds.
export function command_outputs(commands) {
    const groups = [];
    for (const command of commands) {
        const written = command.operands.find((operand) => operand.written);
        if (!written) continue;
        // The files that the command reads: the map is the editor's, and the folder's listings
        // stand for an operand of any number (as in the window); a command that reads any other
        // file is not offered.
        const read = command.operands.filter((operand) => !operand.written && !operand.any_number);
        if (read.some((operand) => operand.name !== 'MAP')) continue;
        const before = read.map(() => map_file);
        const stem = written.default_stem;
        const rows = [];
        for (const format of written.formats) {
            if (format.ending === '/') {
                rows.push({ file: `${stem}.zip`, command: [command.word, ...before, `${stem}/`], folder: stem });
                continue;
            }
            const file = `${stem}${format.ending}`;
            rows.push({ file, command: [command.word, ...before, file] });
            if (format.beside) rows.push({ file: `${stem}${format.beside}`, command: [command.word, ...before, file], takes: `${stem}${format.beside}` });
        }
        groups.push({ word: command.word, heading: written.dialog_title, uses_map: read.length > 0, rows });
    }
    return groups;
}

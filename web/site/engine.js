// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the engine's worker (engine_worker.js tells the messages): each run is a
// promise of its reply, and its progress goes to a function of the caller's.
export class engine_client {
    constructor(script = 'engine_worker.js') {
        this.script = script;
        this.next_id = 1;
        this.start();
    }

    start() {
        this.worker = new Worker(this.script);
        this.pending = new Map();
        this.ready = new Promise((resolve, reject) => {
            this.started = resolve;
            this.failed = reject;
        });
        this.worker.onmessage = (event) => this.receive(event.data);
        this.worker.onerror = (event) => this.failed(new Error(event.message || 'the engine worker failed'));
    }

    // Stops the engine wherever it is and starts a fresh one, with an empty folder: what ran is
    // given up, its promise resolved with { cancelled: true }.
    restart() {
        this.worker.terminate();
        for (const waiting of this.pending.values()) waiting.resolve({ cancelled: true });
        this.start();
        return this.ready;
    }

    receive(message) {
        if (message.reply === 'ready') {
            this.commands = message.commands;
            this.option_fields = message.option_fields;
            return this.started();
        }
        if (message.reply === 'unavailable') return this.failed(new Error(message.message));
        const waiting = this.pending.get(message.id);
        if (!waiting) return;
        if (message.reply === 'progress') {
            waiting.on_progress?.(message);
        } else if (message.reply === 'ran' || message.reply === 'view') {
            this.pending.delete(message.id);
            waiting.resolve(message);
        }
    }

    // The picture of view n of the last view command (0: all of them) and its facts.
    async view(n) {
        await this.ready;
        const id = this.next_id++;
        return new Promise((resolve) => {
            this.pending.set(id, { resolve });
            this.worker.postMessage({ id, request: 'view', n });
        });
    }

    // Runs `vistrel ARGUMENTS...` in the engine's folder; see engine_worker.js for the options.
    async run(args, { put = {}, clear = [], take = [], take_folders = [], on_progress } = {}) {
        await this.ready;
        const id = this.next_id++;
        return new Promise((resolve) => {
            this.pending.set(id, { resolve, on_progress });
            this.worker.postMessage({ id, request: 'run', arguments: args, put, clear, take, take_folders });
        });
    }
}

#!/usr/bin/env python3
"""Times the language server's inlay hints and semantic tokens through its
protocol, with the diagnostics' delay set to 0, and prints one line of
figures as JSON:

  hints_ms, tokens_ms   for each script of the pair (line, train): the
                        median time from the request written to its whole
                        answer read, over REPEATS requests, the hints over
                        the whole document, the tokens whole;
  burst_ms              from the last of 100 changes of the train script
                        written 20 ms apart, each followed by a request for
                        the hints of 100 lines around the change and for the
                        tokens as a change of the last ones the client has,
                        to the answers of the last two requests read.

  lsp_features.py TOOL LINE_SCRIPT TRAIN_SCRIPT [--repeats N]

The two scripts are opened; they are paired by the installer's names or by
the folder's pair file.
"""
import json
import os
import statistics
import subprocess
import sys
import threading
import time


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


class Server:
    """A server whose answers a thread reads as they come, each with the
    time its last byte was read (before it is parsed)."""

    def __init__(self, tool):
        self.p = subprocess.Popen([tool, "lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.lock = threading.Condition()
        self.answers = {}  # id: (time, message)
        self.published = set()  # (uri, version)
        threading.Thread(target=self.reader, daemon=True).start()

    def send(self, message):
        self.p.stdin.write(frame(message))
        self.p.stdin.flush()

    def reader(self):
        buffer = b""
        while True:
            end = buffer.find(b"\r\n\r\n")
            if end >= 0:
                length = int(buffer[:end].split(b":")[1])
                if len(buffer) >= end + 4 + length:
                    when = time.perf_counter()
                    body = buffer[end + 4:end + 4 + length]
                    buffer = buffer[end + 4 + length:]
                    m = json.loads(body)
                    with self.lock:
                        if "method" not in m and "id" in m:
                            self.answers[m["id"]] = (when, m)
                        elif m.get("method") == "textDocument/publishDiagnostics":
                            self.published.add((m["params"]["uri"], m["params"].get("version")))
                        self.lock.notify_all()
                    continue
            chunk = os.read(self.p.stdout.fileno(), 1 << 20)
            if not chunk:
                with self.lock:
                    self.lock.notify_all()
                return
            buffer += chunk

    def wait(self, test):
        with self.lock:
            if not self.lock.wait_for(test, timeout=120):
                raise SystemExit("no answer from the server")

    def answer(self, id):
        self.wait(lambda: id in self.answers)
        return self.answers[id]


def main():
    args = sys.argv[1:]
    tool, line, train = args[0], os.path.abspath(args[1]), os.path.abspath(args[2])
    repeats = int(args[args.index("--repeats") + 1]) if "--repeats" in args else 5
    texts = {}
    for path in (line, train):
        with open(path, encoding="latin-1") as f:
            texts["file://" + path] = f.read()
    s = Server(tool)
    s.send({"jsonrpc": "2.0", "id": 0, "method": "initialize",
            "params": {"processId": os.getpid(), "initializationOptions": {"ritardo": 0}, "capabilities": {}}})
    s.send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
    for uri, text in texts.items():
        s.send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
                "params": {"textDocument": {"uri": uri, "languageId": "text", "version": 1, "text": text}}})
    s.wait(lambda: all((uri, 1) in s.published for uri in texts))
    next_id = [1]

    def ask(method, params):
        id = next_id[0]
        next_id[0] += 1
        s.send({"jsonrpc": "2.0", "id": id, "method": method, "params": params})
        return id

    def timed(method, params):
        start = time.perf_counter()
        when, m = s.answer(ask(method, params))
        return (when - start) * 1000, m

    result = {}
    for name, uri in (("line", "file://" + line), ("train", "file://" + train)):
        lines = texts[uri].count("\n") + 1
        whole = {"start": {"line": 0, "character": 0}, "end": {"line": lines, "character": 0}}
        hints, tokens = [], []
        for _ in range(repeats):
            ms, m = timed("textDocument/inlayHint", {"textDocument": {"uri": uri}, "range": whole})
            hints.append(ms)
            result[name + "_hints"] = len(m["result"])
            ms, m = timed("textDocument/semanticTokens/full", {"textDocument": {"uri": uri}})
            tokens.append(ms)
            result[name + "_tokens"] = len(m["result"]["data"]) // 5
        result[name + "_hints_ms"] = round(statistics.median(hints), 2)
        result[name + "_tokens_ms"] = round(statistics.median(tokens), 2)

    # The burst: the speed of the first "velocita" line, one value and another.
    uri = "file://" + train
    text = texts[uri]
    sep = "\r\n" if "\r\n" in text else "\n"
    rows = text.split(sep)
    row = next(i for i, l in enumerate(rows) if l.startswith("velocita"))
    head, _, value = rows[row].rpartition(",")
    variants = []
    for k in range(2):
        copy = list(rows)
        copy[row] = head + ",  " + str(int(value) - 5 * k)
        variants.append(sep.join(copy))
    window = {"start": {"line": max(0, row - 50), "character": 0}, "end": {"line": row + 50, "character": 0}}
    _, m = timed("textDocument/semanticTokens/full", {"textDocument": {"uri": uri}})
    last_result = m["result"]["resultId"]
    token_ids = []
    for n in range(100):
        s.send({"jsonrpc": "2.0", "method": "textDocument/didChange",
                "params": {"textDocument": {"uri": uri, "version": 2 + n}, "contentChanges": [{"text": variants[n % 2]}]}})
        last = time.perf_counter()
        # The last tokens the client has read.
        with s.lock:
            for id in reversed(token_ids):
                if id in s.answers:
                    last_result = s.answers[id][1]["result"]["resultId"]
                    break
        hint_id = ask("textDocument/inlayHint", {"textDocument": {"uri": uri}, "range": window})
        token_ids.append(ask("textDocument/semanticTokens/full/delta",
                             {"textDocument": {"uri": uri}, "previousResultId": last_result}))
        if n < 99:
            time.sleep(0.02)
    hint_time, _ = s.answer(hint_id)
    token_time, _ = s.answer(token_ids[-1])
    result["burst_ms"] = round((max(hint_time, token_time) - last) * 1000, 2)
    s.send({"jsonrpc": "2.0", "id": "fine", "method": "shutdown"})
    s.send({"jsonrpc": "2.0", "method": "exit"})
    s.p.stdin.close()
    result["status"] = s.p.wait()
    print(json.dumps(result))


main()

"""The Wine registry as the installer's test plants and reads it: .reg files
written as UTF-16 with a byte-order mark (Wine garbles REG_MULTI_SZ from
8-bit files) and `reg export` read back into {key: {value name: data}}, the
data exactly as the export spells it, so that two exports compare byte for
byte."""

import os
import subprocess
import tempfile


def multi_sz(*strings):
    """A REG_MULTI_SZ as a .reg file spells it."""
    raw = "".join(s + "\0" for s in strings) + "\0"
    return "hex(7):" + ",".join(f"{b:02x}" for b in raw.encode("utf-16-le"))


def sz(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def dword(value):
    return f"dword:{value:08x}"


def reg_file(keys):
    """keys: {key path: {value name: .reg data}}; a value of None is absent."""
    lines = ["Windows Registry Editor Version 5.00", ""]
    for key, values in keys.items():
        lines.append(f"[{key}]")
        for name, data in values.items():
            lines.append(f"{sz(name)}={data}")
        lines.append("")
    return "\r\n".join(lines) + "\r\n"


def parse_export(text):
    """{key: {value name: data}} of a `reg export` file's text."""
    keys = {}
    current = None
    pending = ""
    for line in text.splitlines():
        if pending:
            line = pending + line.strip()
            pending = ""
        if line.endswith("\\"):
            pending = line[:-1]
            continue
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1], {})
        elif current is not None and line.startswith('"'):
            end = 1
            while line[end] != '"':
                end += 2 if line[end] == "\\" else 1
            name = line[1:end].replace('\\"', '"').replace("\\\\", "\\")
            current[name] = line[end + 2:]
        elif current is not None and line.startswith("@="):
            current["@"] = line[2:]
    return keys


def run(command, env, check=False):
    """Runs a Wine command to its end. Its output goes through files, not
    pipes: the services Wine starts with a prefix's first programs inherit
    the handles and would hold a pipe open long after the command ended."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        done = subprocess.run(command, env=env, stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        out.seek(0)
        err.seek(0)
        result = subprocess.CompletedProcess(command, done.returncode, out.read(), err.read())
    if check:
        result.check_returncode()
    return result


class Registry:
    def __init__(self, wine64, env):
        self.wine64 = wine64
        self.env = env

    def reg(self, *args, check=True):
        return run([self.wine64, "reg", *args], self.env, check=check)

    def plant(self, keys):
        with tempfile.NamedTemporaryFile("wb", suffix=".reg", delete=False) as f:
            f.write(b"\xff\xfe" + reg_file(keys).encode("utf-16-le"))
        try:
            self.reg("import", self.windows_path(f.name), "/reg:64")
        finally:
            os.unlink(f.name)

    def export(self, key, view=64):
        """{key: {name: data}} under `key`, or {} when it does not exist."""
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "export.reg")
            done = self.reg("export", key, self.windows_path(path), f"/reg:{view}", "/y", check=False)
            if done.returncode != 0 or not os.path.exists(path):
                return {}
            with open(path, "rb") as f:
                raw = f.read()
        text = raw.decode("utf-16") if raw[:2] == b"\xff\xfe" else raw.decode("latin-1")
        return parse_export(text)

    def values(self, key, view=64):
        return self.export(key, view).get(key, None)

    @staticmethod
    def windows_path(path):
        return "Z:" + os.path.abspath(path).replace("/", "\\")

"""The layers as Code/CMakeLists.txt declares them: which folders each library builds and which
libraries it stands on. Both layer checks (includes and links) read the lists from here, so the
build's own lists are the only place the layering is written down."""

import os
import re

KEYWORDS = {"FOLDERS", "DEPENDS", "LIBS"}
CALL = re.compile(r"^(nivo_layer|nivo_subsystem)\(([^)]*)\)", re.MULTILINE)


class Layer:
    def __init__(self, name, folders, depends):
        self.name = name
        self.folders = folders
        self.depends = depends


def _arguments(tokens):
    """FOLDERS/DEPENDS/LIBS lists of one call."""
    lists = {key: [] for key in KEYWORDS}
    current = None
    for token in tokens:
        if token in KEYWORDS:
            current = token
        elif current:
            lists[current].append(token)
    return lists


def read_layers(code_dir):
    """Every library of the program (but the window library) by name, in declaration order."""
    with open(os.path.join(code_dir, "CMakeLists.txt")) as lists_file:
        text = re.sub(r"#.*", "", lists_file.read())
    layers = {}
    subsystems = []
    for function, body in CALL.findall(text):
        tokens = body.split()
        if not tokens:
            continue
        if function == "nivo_subsystem":
            folder = tokens[0]
            lists = _arguments(tokens[1:])
            depends = ["nivo_base"] + [
                name if name.startswith("nivo_") else "nivo_" + name for name in lists["DEPENDS"]
            ]
            layer = Layer("nivo_" + folder, [folder], depends)
            subsystems.append(layer.name)
        else:
            lists = _arguments(tokens[1:])
            depends = []
            for name in lists["DEPENDS"]:
                if name == "${NIVO_SUBSYSTEMS}":
                    depends.extend(subsystems)
                elif name.startswith("nivo_"):
                    depends.append(name)
            layer = Layer(tokens[0], lists["FOLDERS"], depends)
        layers[layer.name] = layer
    return layers


def ground(layers):
    """The libraries below every subsystem: nivo_base and what it stands on."""
    found = []
    todo = ["nivo_base"]
    while todo:
        name = todo.pop()
        if name in layers and name not in found:
            found.append(name)
            todo.extend(layers[name].depends)
    return found


def allowed_layers(layers, name):
    """The libraries a library may use: itself, the ones its line names and, for the ground's
    libraries, whatever those stand on in turn (every layer stands on the whole ground)."""
    below = set(ground(layers))
    allowed = {name}
    todo = list(layers[name].depends)
    if name not in below:
        todo.append("nivo_base")
    while todo:
        dep = todo.pop()
        if dep in allowed or dep not in layers:
            continue
        allowed.add(dep)
        if dep in below:
            todo.extend(layers[dep].depends)
    return allowed


def layer_of_folder(layers):
    return {folder: layer.name for layer in layers.values() for folder in layer.folders}

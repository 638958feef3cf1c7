"""The layers as Code/CMakeLists.txt declares them: which folders each library builds and which
libraries it stands on. Both layer checks (includes and links) read the lists from here, so the
build's own lists are the only place the layering is written down."""

import os
import re

KEYWORDS = {"FOLDERS", "DEPENDS", "LIBS"}
CALL = re.compile(r"^(nivo_layer|nivo_subsystem|set)\(([^)]*)\)", re.MULTILINE)


class Layer:
    def __init__(self, name, folders, depends):
        self.name = name
        self.folders = folders
        self.depends = depends
        self.in_ground = False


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
    # The ground's libraries, as set(NIVO_GROUND ...) lists them; a tree without the list has
    # nivo_base alone.
    ground_names = ["nivo_base"]
    for function, body in CALL.findall(text):
        tokens = body.split()
        if not tokens:
            continue
        if function == "set":
            if tokens[0] == "NIVO_GROUND":
                ground_names = tokens[1:]
            continue
        if function == "nivo_subsystem":
            folder = tokens[0]
            lists = _arguments(tokens[1:])
            depends = list(ground_names) + [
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
                elif name == "${NIVO_GROUND}":
                    depends.extend(ground_names)
                elif name.startswith("nivo_"):
                    depends.append(name)
            layer = Layer(tokens[0], lists["FOLDERS"], depends)
        layers[layer.name] = layer
    for name in ground_names:
        if name in layers:
            layers[name].in_ground = True
    return layers


def ground(layers):
    """The libraries below every subsystem: those NIVO_GROUND lists and what they stand on."""
    found = []
    todo = [name for name, layer in layers.items() if layer.in_ground] or ["nivo_base"]
    while todo:
        name = todo.pop()
        if name in layers and name not in found:
            found.append(name)
            todo.extend(layers[name].depends)
    return found


def allowed_layers(layers, name):
    """The libraries a library may use: itself, the ones its line names and, for the ground's
    libraries, whatever those stand on in turn (every layer above stands on the whole ground;
    within the ground only the lines say what stands on what)."""
    below = ground(layers)
    allowed = {name}
    todo = list(layers[name].depends)
    if name not in below:
        todo.extend(below)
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

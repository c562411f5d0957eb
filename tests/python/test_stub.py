"""The type stub shipped with the module (python/corvantile/__init__.pyi), read as a type checker
reads it: it declares what the module defines, with the same parameters, and the LabelImage
members as the library's type library gives them. (The python_stub test checks that the
committed stub is the generator's output.)"""

import ast
import inspect
import os

import pytest

import corvantile
from corvantile import _typelib

STUB = os.path.join(os.path.dirname(corvantile.__file__), "__init__.pyi")
DISP_E_MEMBERNOTFOUND = -2147352573
TYPES = {"long": "int", "BSTR": "str", "VARIANT": "_Value"}


def stub():
    with open(STUB, encoding="utf-8") as f:
        return ast.parse(f.read(), STUB)


def definitions(body):
    """{name: [definitions]} of the functions and classes in a body."""
    found = {}
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            found.setdefault(node.name, []).append(node)
    return found


def parameters(function):
    return [a.arg for a in function.args.args + function.args.kwonlyargs]


def test_the_stub_declares_what_the_module_defines():
    tree = stub()
    assert os.path.isfile(os.path.join(os.path.dirname(STUB), "py.typed"))
    declared = [n for n in tree.body if isinstance(n, ast.Assign)
                and [t.id for t in n.targets] == ["__all__"]]
    assert ast.literal_eval(declared[0].value) == corvantile.__all__
    top = definitions(tree.body)
    for name in corvantile.__all__:
        assert name in top or any(isinstance(n, ast.AnnAssign) and n.target.id == name
                                  for n in tree.body), name
    for name in ("Dispatch", "ServiceWindows"):
        expected = list(inspect.signature(getattr(corvantile, name)).parameters)
        for function in top[name]:
            assert parameters(function) == expected, name
    error = definitions(top["com_error"][0].body)
    assert parameters(error["__init__"][0])[1:] == list(
        inspect.signature(corvantile.com_error).parameters)
    for name in ("hresult", "strerror", "excepinfo", "argerror"):
        assert name in error and isinstance(getattr(corvantile.com_error, name), property)


def test_the_stub_gives_every_member_of_the_type_library(label):
    members = _typelib.members(label._server.CorvantileTypeLibraryText())
    cls = definitions(definitions(stub().body)["_LabelImage"][0].body)
    for m in members:
        declared = cls.get(m.name)
        assert declared, m.name
        if m.kind in ("method", "function"):
            (function,) = declared
            assert parameters(function) == ["self"] + [name for _, name in m.params], m.name
            assert [ast.unparse(a.annotation) for a in function.args.args[1:]] == [
                TYPES[t] for t, _ in m.params], m.name
            assert (ast.unparse(function.returns) == "None") == (m.kind == "method"), m.name
        else:
            getter = [f for f in declared if any(ast.unparse(d) == "property"
                                                 for d in f.decorator_list)]
            setter = [f for f in declared if any(ast.unparse(d) == m.name + ".setter"
                                                 for d in f.decorator_list)]
            assert len(getter) == 1, m.name
            if m.kind == "property put":
                assert len(setter) == 1, m.name
                assert ast.unparse(setter[0].args.args[1].annotation) == TYPES[m.params[0][0]]
    names = {m.name for m in members}
    assert set(cls) - names == {"__enter__", "__exit__"}
    # What the stub declares read-only is refused as a put at run time.
    puts = {m.name for m in members if m.kind == "property put"}
    read_only = sorted({m.name for m in members if m.kind == "property get"} - puts)
    assert "Width" in read_only and "Darkness" in puts
    for name in read_only:
        assert len(cls[name]) == 1, name
        with pytest.raises(corvantile.com_error) as failed:
            setattr(label, name, 1)
        assert failed.value.args[:2] == (DISP_E_MEMBERNOTFOUND, "Member not found."), name

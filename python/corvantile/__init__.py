"""Late-bound access to the label library from Python, in the idiom of pywin32's dispatch objects.

    import corvantile
    label = corvantile.Dispatch("Corvantile.LabelImage")
    label.BeginLabel(58, 40)
    label.Darkness = 7
    label.EZPrintLabel(1, "FILE_REWRITE", "out.prn")

Members are found by name (in any case) through GetIDsOfNames and called through Invoke;
arguments may be named by the type library's parameter names, in any case, after the positional
ones: label.BeginLabel(58, Height=40). Values: int (a 32-bit integer; a larger one goes as a real,
so the server reports the overflow), float, str, bool, None for Null and corvantile.Empty for
Empty, and back the same way. A failed call raises com_error, whose args are (hresult, strerror,
excepinfo, argerror) as in pywintypes: strerror is the system's text for the code, excepinfo
(wcode, source, description, helpfile, helpcontext, scode) holds the server's exception or the
module's own account of a failure, argerror the position of the argument at fault (counted from
the last). An unknown member raises AttributeError.

An object answers calls from the thread that created it (the class is single-threaded) and is
released when collected or at the end of a with block, on that thread too: a release on another
thread (the last reference dropped in a worker, a collection that runs there) is handed to the
creating thread and done at its next call into the module, or by the next caller once that thread
has ended.

The library comes from the classes root (QUENDRIK_REGISTRY or the user's
Morvexant/ClassesRoot.ini, then each folder of XDG_CONFIG_DIRS), where a ProgID is found in any
case; for Corvantile.LabelImage, then from where the library's packages and `cmake --install`
put it (/usr/local, then /usr); or from library=PATH.
"""

import atexit
import collections
import ctypes
import math
import numbers
import os
import threading
from ctypes import byref, c_int32, c_uint32, c_void_p

from . import _ole, _registry, _typelib
from ._ole import VARIANT

__all__ = ["Dispatch", "CDispatch", "com_error", "Empty", "ServiceWindows"]


class com_error(Exception):  # noqa: N801 - named as in pywintypes
    """A failed call: args are (hresult, text, excepinfo, argerror)."""

    def __init__(self, hresult, strerror, excepinfo=None, argerror=None):
        super().__init__(hresult, strerror, excepinfo, argerror)

    hresult = property(lambda self: self.args[0])
    strerror = property(lambda self: self.args[1])
    excepinfo = property(lambda self: self.args[2])
    argerror = property(lambda self: self.args[3])


class _EmptyType:
    """The Empty value (VT_EMPTY): an unset variant, distinct from Null (None)."""

    _instance = None

    def __new__(cls):
        if cls._instance is None:
            cls._instance = super().__new__(cls)
        return cls._instance

    def __repr__(self):
        return "corvantile.Empty"

    def __bool__(self):
        return False

    def __reduce__(self):
        return (_EmptyType, ())


Empty = _EmptyType()


class _MissingType:
    """An argument left out of a call with named ones: it travels as COM's omitted argument."""

    def __repr__(self):
        return "<missing argument>"


_MISSING = _MissingType()

# Releases handed over by other threads: (owning thread, pointer). Appending and taking are atomic,
# so a finaliser, which may run at any point of any thread, never waits for a lock.
_handed_over = collections.deque()


def _release_handed_over(everything=False):
    """Releases what other threads handed to this one, and what they handed to threads that have
    ended, as nobody else will; at exit, everything."""
    me = threading.current_thread()
    for _ in range(len(_handed_over)):  # what others hand over meanwhile waits for the next time
        try:
            owner, pointer = _handed_over.popleft()
        except IndexError:
            return
        if everything or owner is me or not owner.is_alive():
            _ole.release(pointer)
        else:
            _handed_over.append((owner, pointer))


atexit.register(_release_handed_over, everything=True)

# What a host says when it finds no registration.
_REGISTER_HINT = "run quendrik --register (or install the libcorvantile1 package)"


def _failure(code, description, source="corvantile"):
    """A failure the module finds itself: the system's text for the code, the account of it in
    excepinfo as the server gives its own."""
    return com_error(code, _ole.message(code), (0, source, description, None, 0, code), None)


# Loaded libraries by real path: a library is loaded once and stays loaded.
_libraries = {}
_libraries_lock = threading.Lock()


def _library(path):
    key = os.path.realpath(path)
    with _libraries_lock:
        library = _libraries.get(key)
        if library is None:
            try:
                library = _Server(path)
            except _ole.LoadError as e:
                raise _failure(e.code, e.text) from None
            _libraries[key] = library
        return library


class _Server(_ole.Library):
    def __init__(self, path):
        super().__init__(path)
        self.kinds, self.names, self.params = _members(self.CorvantileTypeLibraryText())

    def to_variant(self, value, target):
        if value is _MISSING:
            target.vt = _ole.VT_ERROR
            target.scode = _ole.DISP_E_PARAMNOTFOUND
        elif value is Empty:
            target.vt = _ole.VT_EMPTY
        elif value is None:
            target.vt = _ole.VT_NULL
        elif isinstance(value, bool):
            target.vt = _ole.VT_BOOL
            target.boolVal = _ole.VARIANT_TRUE if value else 0
        elif isinstance(value, numbers.Integral):
            value = int(value)
            if -(2**31) <= value < 2**31:
                target.vt = _ole.VT_I4
                target.lVal = value
            else:
                # Too large for a long: the server's coercion reports the overflow.
                target.vt = _ole.VT_R8
                try:
                    target.dblVal = float(value)
                except OverflowError:
                    target.dblVal = math.inf if value > 0 else -math.inf
        elif isinstance(value, numbers.Real):
            target.vt = _ole.VT_R8
            target.dblVal = float(value)
        elif isinstance(value, (str, os.PathLike)):
            text = os.fspath(value)
            if not isinstance(text, str):
                raise TypeError("a path must be text, not %s" % type(text).__name__)
            target.bstrVal = self.alloc_string(text)
            target.vt = _ole.VT_BSTR
        else:
            raise TypeError("%s cannot be passed to an automation call" % type(value).__name__)

    def from_variant(self, v):
        vt = v.vt
        if vt == _ole.VT_EMPTY:
            return Empty
        if vt == _ole.VT_NULL:
            return None
        if vt == _ole.VT_BOOL:
            return v.boolVal != 0
        integers = {_ole.VT_I1: "cVal", _ole.VT_UI1: "bVal", _ole.VT_I2: "iVal",
                    _ole.VT_UI2: "uiVal", _ole.VT_I4: "lVal", _ole.VT_UI4: "ulVal",
                    _ole.VT_INT: "lVal", _ole.VT_UINT: "ulVal", _ole.VT_I8: "llVal",
                    _ole.VT_UI8: "ullVal", _ole.VT_ERROR: "scode"}
        if vt in integers:
            return getattr(v, integers[vt])
        if vt == _ole.VT_R8:
            return v.dblVal
        if vt == _ole.VT_R4:
            return v.fltVal
        if vt == _ole.VT_BSTR:
            return self.text(v.bstrVal) or ""
        text = VARIANT()
        self.VariantInit(byref(text))
        if self.VariantChangeType(byref(text), byref(v), 0, _ole.VT_BSTR) != _ole.S_OK:
            raise TypeError("a result of variant type %d has no Python form" % vt)
        try:
            return self.text(text.bstrVal) or ""
        finally:
            self.VariantClear(byref(text))


def _members(idl):
    """From the type library's text: for each DISPID "property", "method" (returning nothing) or
    "function" (a method with a result); the member names; and each method's parameter names."""
    kinds, names, params = {}, set(), {}
    for m in _typelib.members(idl):
        if m.kind.startswith("property"):
            kinds[m.dispid] = "property"
        elif m.dispid not in kinds:
            kinds[m.dispid] = m.kind
            params[m.dispid] = tuple(name for _, name in m.params)
        names.add(m.name)
    return kinds, sorted(names), params


class _Method:
    """A member called as a method: obj.Name(args)."""

    __slots__ = ("_obj", "_name", "_dispid", "_returns")

    def __init__(self, obj, name, dispid, returns=True):
        self._obj = obj
        self._name = name
        self._dispid = dispid
        self._returns = returns

    def __call__(self, *args, **named):
        if named:
            args = self._obj._spread(self._name, self._dispid, args, named)
        result = self._obj._invoke(self._dispid,
                                   _ole.DISPATCH_METHOD | _ole.DISPATCH_PROPERTYGET, args)
        # A method without a result value returns None, as a Python function does.
        return result if self._returns or result is not Empty else None

    def __repr__(self):
        return "<method %s of %r>" % (self._name, self._obj)


# Failures with which a member refuses to be read as a property, so it is a method.
_NOT_A_PROPERTY = (_ole.DISP_E_MEMBERNOTFOUND, _ole.DISP_E_BADPARAMCOUNT,
                   _ole.DISP_E_PARAMNOTOPTIONAL, _ole.DISP_E_TYPEMISMATCH)


class CDispatch:
    """An automation object reached by names: attributes are its properties and methods."""

    def __init__(self, server, pointer, name):
        object.__setattr__(self, "_server", server)
        object.__setattr__(self, "_pointer", pointer)
        object.__setattr__(self, "_name", name)
        object.__setattr__(self, "_ids", {})
        object.__setattr__(self, "_owner", threading.current_thread())

    def __repr__(self):
        state = "" if self._pointer else " (released)"
        return "<COMObject %s%s>" % (self._name, state)

    def __dir__(self):
        return sorted(set(super().__dir__()) | set(self._server.names))

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        dispid = self._id(name)
        kind = self._server.kinds.get(dispid)
        if kind in ("method", "function"):
            return _Method(self, name, dispid, kind == "function")
        if kind == "property":
            return self._invoke(dispid, _ole.DISPATCH_METHOD | _ole.DISPATCH_PROPERTYGET, ())
        # Not in the type library: read it as a property, and take a refusal for a method.
        try:
            return self._invoke(dispid, _ole.DISPATCH_PROPERTYGET, ())
        except com_error as e:
            if e.hresult in _NOT_A_PROPERTY:
                return _Method(self, name, dispid)
            raise

    def __setattr__(self, name, value):
        if name.startswith("_"):
            object.__setattr__(self, name, value)
            return
        self._invoke(self._id(name), _ole.DISPATCH_PROPERTYPUT, (value,), put=True)

    def __reduce_ex__(self, protocol):
        # A copy would share the reference and release it twice.
        raise TypeError("a %s object cannot be copied or pickled" % self._name)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._release()

    def __del__(self):
        try:
            self._release()
        except Exception:  # noqa: BLE001 - nothing can be reported from a finaliser
            pass

    def _release(self):
        pointer = self.__dict__.get("_pointer")
        if not pointer:
            return
        object.__setattr__(self, "_pointer", None)
        # Released where it was made, as it is called there: the object's windows live on that
        # thread, which may be waiting for this one.
        owner = self.__dict__.get("_owner")
        if owner is None or owner is threading.current_thread() or not owner.is_alive():
            _ole.release(pointer)
        else:
            _handed_over.append((owner, pointer))

    def _live(self):
        if _handed_over:
            _release_handed_over()
        if not self._pointer:
            raise ValueError("the %s object has been released" % self._name)
        # The class lives in a single-threaded apartment: calls come from the creating thread.
        if threading.current_thread() is not self._owner:
            raise _failure(_ole.RPC_E_WRONG_THREAD, "the object belongs to another thread")
        return self._pointer

    def _spread(self, member, dispid, args, named):
        """The arguments in parameter order, the named ones placed by the type library's names in
        any case; those not given go as omitted, and the server says which it needs."""
        params = self._server.params.get(dispid, ())
        if len(args) > len(params):
            raise _failure(_ole.DISP_E_BADPARAMCOUNT, "%s takes %d arguments, %d given"
                           % (member, len(params), len(args) + len(named)))
        positions = {name.lower(): i for i, name in enumerate(params)}
        values = list(args) + [_MISSING] * (len(params) - len(args))
        given = set(range(len(args)))
        for name, value in named.items():
            i = positions.get(name.lower())
            if i is None:
                # As the function pywin32 makes of the member would.
                raise TypeError("%s() got an unexpected keyword argument '%s'" % (member, name))
            if i in given:
                raise TypeError("%s() got multiple values for argument '%s'" % (member, params[i]))
            values[i] = value
            given.add(i)
        return tuple(values)

    def _id(self, name):
        dispid = self._ids.get(name)
        if dispid is not None:
            return dispid
        buffer, _ = _ole.utf16(name)
        names = (c_void_p * 1)(ctypes.cast(buffer, c_void_p))
        found = c_int32(_ole.DISPID_UNKNOWN)
        hr = _ole.vcall(self._live(), _ole._GetIDsOfNames, byref(_ole.IID_NULL), names, 1, 0,
                        byref(found))
        if hr < 0:
            raise AttributeError("%s.%s: unknown member" % (self._name, name))
        self._ids[name] = found.value
        return found.value

    def _invoke(self, dispid, flags, args, put=False):
        server = self._server
        count = len(args)
        values = (VARIANT * max(count, 1))()
        for v in values:
            server.VariantInit(byref(v))
        result = VARIANT()
        server.VariantInit(byref(result))
        exception = _ole.EXCEPINFO()
        argument = c_uint32(_ole.NO_ARGUMENT)
        try:
            for i, value in enumerate(args):
                server.to_variant(value, values[count - 1 - i])  # arguments go last first
            named = c_int32(_ole.DISPID_PROPERTYPUT)
            params = _ole.DISPPARAMS(ctypes.cast(values, ctypes.POINTER(VARIANT)),
                                     ctypes.pointer(named) if put else None, count,
                                     1 if put else 0)
            hr = _ole.vcall(self._live(), _ole._Invoke, dispid, byref(_ole.IID_NULL), 0, flags,
                            byref(params), byref(result), byref(exception), byref(argument))
            if hr == _ole.DISP_E_EXCEPTION:
                raise com_error(hr, _ole.message(hr), self._exception_info(exception),
                                self._argument(argument))
            if hr < 0:
                raise com_error(hr, _ole.message(hr), None, self._argument(argument))
            return server.from_variant(result)
        finally:
            for v in values:
                server.VariantClear(byref(v))
            server.VariantClear(byref(result))

    @staticmethod
    def _argument(argument):
        # As Invoke reports it: the position in the argument array, which runs last first.
        return None if argument.value == _ole.NO_ARGUMENT else argument.value

    def _exception_info(self, e):
        if e.pfnDeferredFillIn:
            e.pfnDeferredFillIn(byref(e))
        take = self._server.take_text
        return (e.wCode, take(e.bstrSource), take(e.bstrDescription), take(e.bstrHelpFile),
                e.dwHelpContext, e.scode)


def _registered(key):
    """A default value of the classes root; a file of it that is refused fails the creation, as
    registering again would not mend it."""
    try:
        return _registry.default_value(key)
    except _registry.Refused as refused:
        raise _failure(_ole.REGDB_E_READREGDB, str(refused)) from None


def Dispatch(progid, library=None):  # noqa: N802 - named as in pywin32
    """A new object of the class registered as progid ("Corvantile.LabelImage" in any case, or
    "{CLSID}"), served by the registered library or by library=PATH."""
    if _handed_over:
        _release_handed_over()
    labelimage = progid.lower() == _ole.LABELIMAGE_PROGID.lower()
    if progid.startswith("{"):
        clsid_text = progid
    else:
        clsid_text = _registered(progid + "\\Clsid")
        if clsid_text is not None and _ole.GUID.parse(clsid_text) is None:
            clsid_text = None  # not a class id: as good as no registration
    if clsid_text is None and labelimage and library is None:
        library = _registry.installed_library()
    if clsid_text is None and labelimage and library is not None:
        clsid_text = _ole.CLSID_LABELIMAGE_TEXT
    clsid = _ole.GUID.parse(clsid_text) if clsid_text else None
    if clsid is None:
        raise _failure(_ole.CO_E_CLASSSTRING, "class %s is not registered (%s); %s"
                       % (progid, ", ".join(_registry.search_files()), _REGISTER_HINT))
    if library is None:
        library = _registered("CLSID\\" + clsid_text.strip() + "\\InprocServer32")
    if not library and clsid_text.strip().upper() == _ole.CLSID_LABELIMAGE_TEXT:
        library = _registry.installed_library()
    if not library:
        raise _failure(_ole.REGDB_E_CLASSNOTREG, "class %s has no in-process server registered; %s"
                       % (progid, _REGISTER_HINT))
    server = _library(os.fspath(library))
    try:
        pointer = server.create(clsid)
    except _ole.LoadError as e:
        info = getattr(e, "info", None)
        if not info:
            raise _failure(e.code, e.text) from None
        raise com_error(e.code, _ole.message(e.code), (0,) + tuple(info) + (e.code,)) from None
    return CDispatch(server, pointer, progid)


def ServiceWindows(wait=True):  # noqa: N802 - named as the library's entry point
    """Keeps the library's non-modal windows (page previews) working until none is shown, for a
    program without an event loop; returns at once without a display, or when wait is false.
    Releases other threads handed to this one are done first."""
    if _handed_over:
        _release_handed_over()
    with _libraries_lock:
        servers = list(_libraries.values())
    for server in servers:
        server.CorvantileServiceWindows(1 if wait else 0)

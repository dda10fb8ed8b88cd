"""The exception every failed load, info, open_raw and convert raises."""

import builtins
import errno as _errno
from typing import Dict, Type


class ConversionError(OSError):
    """A capture that could not be read or converted.

    ``errno`` is the system's error code where the system gave one (else
    None), ``strerror`` the reason ("cannot open: No such file or
    directory", "120 bytes, shorter than the 200-byte header", "no samples
    after the header", ...) and ``filename`` the file it is about. ``str()``
    gives "FILENAME: REASON".

    As ``open()`` does, a failure whose errno Python names raises that
    OSError subclass too: ``ConversionError(errno.ENOENT, ...)`` is both a
    ConversionError and a FileNotFoundError (its class is
    ``ConversionError.FileNotFoundError``), so either ``except`` catches it.
    """

    def __new__(cls, *args: object) -> "ConversionError":
        if cls is ConversionError and args and isinstance(args[0], int):
            cls = _BY_ERRNO.get(args[0], cls)
        return super().__new__(cls, *args)

    def __str__(self) -> str:
        if self.filename is None:
            return str(self.strerror)
        return f"{self.filename}: {self.strerror}"


def _subclasses() -> Dict[int, Type[ConversionError]]:
    """ConversionError and each OSError subclass, for the errnos Python maps
    to that subclass (asked of OSError itself, so the map is Python's)."""
    made: Dict[str, Type[ConversionError]] = {}
    by_errno: Dict[int, Type[ConversionError]] = {}
    for code in sorted(_errno.errorcode):
        python_class = type(OSError(code, ""))
        if python_class is OSError:
            continue
        name = python_class.__name__
        if name not in made:
            subclass = type(name, (ConversionError, python_class), {
                "__module__": __name__,
                "__qualname__": f"ConversionError.{name}",
                "__doc__": f"A ConversionError that is also a {name}.",
            })
            setattr(ConversionError, name, subclass)  # where pickle finds it
            made[name] = subclass
        by_errno[code] = made[name]
    assert all(hasattr(builtins, name) for name in made)
    return by_errno


_BY_ERRNO = _subclasses()

"""The exception every failed load, info and convert raises."""


class ConversionError(OSError):
    """A capture that could not be read or converted.

    ``errno`` is the system's error code where the system gave one (else
    None), ``strerror`` the reason in korvane-convert's words ("cannot open:
    No such file or directory", "120 bytes, shorter than the 200-byte
    header", "no samples after the header", ...) and ``filename`` the input.
    ``str()`` gives "INPUT: REASON", as korvane-convert reports it.
    """

    def __str__(self):
        if self.filename is None:
            return str(self.strerror)
        return f"{self.filename}: {self.strerror}"

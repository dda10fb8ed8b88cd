"""What korvane.convert returns."""

import dataclasses
from typing import Optional, Tuple


@dataclasses.dataclass(frozen=True)
class ConversionResult:
    """One completed conversion.

    ``output`` is the output's path (as given), ``format`` the format
    written ("table", "csv", "xlsx", "npz", "mat", "sr", "wav"),
    ``samples`` the samples converted, ``rows`` the data rows written for
    table, csv and xlsx (fewer than the samples where ``rows=`` summarised
    them; None for the other formats), ``window`` the samples ``(start,
    stop)`` of the record that were converted (the first written and the
    one after the last), and ``cut_at_cap`` whether
    the input held more samples than the 256 MiB cap let it read (without
    ``whole=True``).
    """

    output: str
    format: str
    samples: int
    rows: Optional[int]
    window: Tuple[int, int]
    cut_at_cap: bool

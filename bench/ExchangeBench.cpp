// One exchange of a large reply against receiving the same bytes.

// menumaker: parses the options, starts the layers and runs the maker.
int main() { return 0; }

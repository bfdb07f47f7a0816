<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The program's texts are English: this catalogue holds no translations. -->
<TS version="2.1" language="en">
</TS>

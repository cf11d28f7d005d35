// expect: lines=26 source=13 comment=9 todo=1 blank=5 mixed=1
package org.example.shapes;

import java.util.List;

/**
 * A shape with an area.
 *
 * @author nobody
 */
public final class Circle implements Shape {
    private final double radius; // in metres

    /* A text block keeps its comment markers: */
    static final String HELP = """
        Usage: circle <radius>
        // not a comment, /* nor this */
        """;

    public double area() {
        // TODO: cache the result
        return Math.PI * radius * radius;
    }

    String quote() { return "say \"hi\" // politely"; }
}

package android.view;

import android.content.Context;
import android.util.AttributeSet;

public class View extends Base {
    public static interface OnClickListener {
        void onClick(View view);
    }

    public static final int VISIBLE = 0;
    public String tag;
    public final int id = 1;
    public volatile int counter;
    public int[] values;

    public View(Context context) {}
    protected View(Context context, AttributeSet attributes) throws java.io.IOException {}
    private View() {}

    protected void onDraw(Context canvas) {}
    public boolean onKeyDown(int code, Context event) { return false; }
    public boolean onKeyDown(int code) { return false; }
    public final void locked() {}
    public static void helper() {}
    private void hidden() {}
    public int measure(int width) { return width; }
    public String describe(int depth) throws java.io.IOException { return ""; }
    public void fill(int[] values) {}
    public int[] copy(int[] values) { return values; }
    public View[] children() { return null; }
    public void yield() {}
    public static long uptime() { return 0; }
}
